#pragma once

#include "odbcapi/Canceller.h"
#include "odbcapi/Connection.h"

#include <memory>
#include <optional>

/// A session's connection, which lasts as long as the session or any of its commands and rowsets.
struct OdbcLink {
    OdbcConnection connection;
    std::optional<OdbcCanceller> canceller;

    bool isInTransaction = false;
    bool hasUncommittedWork = false;
    /// The database has rolled the open transaction back. Nothing more is written in it, nor is it committed.
    bool hasLostWork = false;
};

/// A statement that keeps its connection open.
class LinkedStatement {
public:
    explicit LinkedStatement(std::shared_ptr<OdbcLink> link) : link(std::move(link)) {}

    /// Makes a call that may wait for the server.
    template<class Call>
    auto interruptibly(Call call)
    {
        return link->canceller ? link->canceller->during(handle, call) : call();
    }

    std::shared_ptr<OdbcLink> link;
    OdbcStatement handle;
};

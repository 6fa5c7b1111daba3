#pragma once

#include "odbcapi/Api.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

/// Ends a call that waits for the server once a condition holds; the call then answers SQL_ERROR.
/// ODBC offers one way to do that, SQLCancel from another thread, so it keeps a thread that does only this.
class OdbcCanceller {
public:
    /// The condition is asked on that thread.
    explicit OdbcCanceller(std::function<bool()> mustCancel);
    ~OdbcCanceller();

    /// `canceller.during(statement, [&] { return statement.execute(sql); })`
    template<class Call>
    auto during(SQLHSTMT statement, Call call)
    {
        const Watch watch(*this, statement);
        return call();
    }

private:
    struct Watch {
        Watch(OdbcCanceller& canceller, SQLHSTMT statement) : canceller(canceller)
        {
            canceller.watch(statement);
        }
        ~Watch() { canceller.watch(nullptr); }

        OdbcCanceller& canceller;
    };

    void watch(SQLHSTMT statement);
    void patrol(const std::function<bool()>& mustCancel);

    std::mutex mutex;
    std::condition_variable ending;
    SQLHSTMT watched = nullptr;
    bool hasEnded = false;
    std::thread thread;
};

#pragma once

#include "odbcapi/Api.h"

#include <functional>
#include <string_view>

/// While it lives, its hook stands between this program and the driver manager, for the calls that
/// DriverFaults.cpp lists. It is for the failures that no real driver can be brought to.
class DriverFaults {
public:
    /// `call` makes the real call, if the hook wants that.
    using Call = std::function<SQLRETURN()>;
    using Hook = std::function<SQLRETURN(std::string_view function, const Call& call)>;

    explicit DriverFaults(Hook hook);
    /// That function answers SQL_ERROR, once it has been let through a number of times.
    explicit DriverFaults(std::string_view failing, int afterCalls = 0);
    DriverFaults(const DriverFaults&) = delete;
    ~DriverFaults();
};

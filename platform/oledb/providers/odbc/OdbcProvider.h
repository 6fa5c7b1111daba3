#pragma once

#include "com/Com.h"

/// The provider MSDASQL, which serves any ODBC driver. Its provider string is an ODBC connection string.
HRESULT createOdbcDataSource(IID wanted, IUnknown** dataSource);

/// "key=value" for such a string, with the value in braces where it needs them.
QString odbcSetting(const QString& key, const QString& value);

#pragma once

#include "com/Com.h"

/// The SAS local provider. Its data source is a directory, and each .sas7bdat file there is a table.
HRESULT createSasDataSource(IID wanted, IUnknown** dataSource);

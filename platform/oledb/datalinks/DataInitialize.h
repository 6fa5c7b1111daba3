#pragma once

#include "com/Com.h"

/// The data-link service, which turns a connection string into a provider's data source.
HRESULT createDataInitialize(IID wanted, IUnknown** service);

#pragma once

// The classes that this platform has registered: the data-link service and the providers.

#include "com/OleDB.h"

#include <functional>

inline constexpr CLSID CLSID_MSDAINITIALIZE(0x5d1b7a30, 0x41c2, 0x4e0b, 0x9a, 0x55, 0x6c, 0x0e, 0x21, 0x7f,
                                            0x00, 0x01);
inline constexpr CLSID CLSID_MSDASQL(0x5d1b7a30, 0x41c2, 0x4e0b, 0x9a, 0x55, 0x6c, 0x0e, 0x21, 0x7f, 0x00,
                                     0x02);
inline constexpr CLSID CLSID_SASLocalProvider(0x0221264D, 0xF909, 0x4872, 0xB7, 0xE6, 0xB1, 0x08, 0xD3, 0xFC,
                                              0x8E, 0x8B);

HRESULT CoCreateInstance(const CLSID& id, IUnknown* outer, CLSCTX context, IID wanted, IUnknown** object);

using ClassFactory = std::function<HRESULT(IID wanted, IUnknown** object)>;

/// Puts another factory in charge of a class, and returns the one that was. Not while objects are created.
ClassFactory replaceClassFactory(const CLSID& id, ClassFactory factory);

#pragma once

#include "common/Attributes.h"
#include "common/SqliteCaster.h"

/// How the file loaders type their columns, and what they do with a value that does not fit.
struct CastSettings : CastPolicies {
    /// Reads the settings, and has them saved after the attributes that were declared before.
    void declare(Attributes& attributes)
    {
        attributes.addNumberedSwitch("outputFileNames", outputFileNames, false);
        attributes.add("floatToString", floatToString, "%.16g");
        attributes.add("castModeInt", castModeInt, 0).within(0, 1);
        attributes.add("castFromInt1", castFromInt1, KeyAbort);
        attributes.add("castFromInt2", castFromInt2, KeyAbort);
        attributes.add("castFromInt3", castFromInt3, KeyAbort);
        attributes.add("castFromInt4", castFromInt4, KeyTruncate);
        attributes.add("castToReal", castToReal, DoubleAbort);
        attributes.add("blobMode", blobMode, BlobBase64);
    }

    int castModeInt = 0; ///< integer columns become floating point (0) or keys (1)
    int castToReal = DoubleAbort;
    bool outputFileNames = false;
};

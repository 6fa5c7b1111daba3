#pragma once

#include "host/CellFormat.h"

#include <array>

inline constexpr int maxGeohashLength = 7;

/// What a text "latitude longitude" or "latitude;longitude" holds.
struct GeoCoordinate {
    enum class State {
        Valid,
        Absent,      ///< missing, no pair of numbers, or off the globe
        DecimalComma ///< in the longitude, which would otherwise be read without its decimals
    };

    static GeoCoordinate parse(CellText text);
    /// A shorter geohash is the start of this one.
    std::array<char, maxGeohashLength> geohash() const;

    State state = State::Absent;
    double latitude = 0;
    double longitude = 0;
};

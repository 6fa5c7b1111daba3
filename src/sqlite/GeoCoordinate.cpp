/*
 * Splits a cell's text into a range-checked latitude and longitude, and spells the point as a
 * geohash by repeated halving; geohash does not look at state, so it needs a Valid coordinate.
 */
#include "sqlite/GeoCoordinate.h"

#include "common/NumberParsers.h"

#include <cmath>

GeoCoordinate GeoCoordinate::parse(CellText text)
{
    // Going backwards splits the text at its last separator, and a comma counts only after that.
    int separator = text.size - 1;
    for (; separator >= 0 && text[separator] != ' ' && text[separator] != ';'; --separator)
        if (text[separator] == ',')
            return {State::DecimalComma};
    if (separator <= 0)
        return {};

    bool hasLatitude = false;
    bool hasLongitude = false;
    const double latitude = parseDoubleUtf16Field(text.units, &hasLatitude, separator);
    const double longitude =
        parseDoubleUtf16Field(text.unitAddress(separator + 1), &hasLongitude, text.size - separator - 1);
    if (hasLatitude && hasLongitude && std::abs(latitude) <= 90 && std::abs(longitude) <= 180)
        return {State::Valid, latitude, longitude};
    return {};
}

std::array<char, maxGeohashLength> GeoCoordinate::geohash() const
{
    struct Axis {
        double value, lower, upper;
    };
    Axis axis{longitude, -180, 180};
    Axis nextAxis{latitude, -90, 90};

    std::array<char, maxGeohashLength> hash;
    for (char& character : hash) {
        int bits = 0;
        // Five halvings are an odd number, so the axis that starts alternates between characters:
        // longitude 2.35 with latitude 48.85 gives the bits 11010, which is 26, or 'u'.
        for (int i = 0; i < 5; ++i, std::swap(axis, nextAxis)) {
            const double middle = (axis.lower + axis.upper) * 0.5;
            const bool isUpperHalf = axis.value >= middle;
            (isUpperHalf ? axis.lower : axis.upper) = middle;
            bits = 2 * bits + isUpperHalf;
        }
        character = "0123456789bcdefghjkmnpqrstuvwxyz"[bits];
    }
    return hash;
}

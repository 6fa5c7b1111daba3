#pragma once

#include <QString>

/// The items of the wizard's list "Display:".
enum DisplayFilter {
    ShowTables,
    ShowTablesAndViews,
    ShowAllKinds,
    ShowViews,
    ShowAllViews,
    ShowMaterializedViews,
    ShowUnknown
};

/// What the user has chosen to look at.
struct CatalogueScope {
    QString database = {};
    QString schema = {};
    int display = ShowAllKinds;
    bool includesSystem = false;
};

/// Replaces the placeholders of a profile's query. A name cannot change the query: the quote that encloses
/// it is doubled in it, and one that stands outside quotes gets `identifierQuote` if it needs any.
QString expandPlaceholders(const QString& text, const CatalogueScope& scope, const QString& identifierQuote);

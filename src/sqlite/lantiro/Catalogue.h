#pragma once

// Lantiro's own two databases, which its server uses at the same time: the catalogue and the statistics.

#include <QString>

class ActionExportToLantiro;

/// Enters the export's dataset in the catalogue, after creating whichever database is missing. A failure is
/// a warning of the action. False when a new database could not be set up, which ends the publication.
bool registerDataset(ActionExportToLantiro& action);

/// Forgets the queries counted for the export's dataset. Returns why it could not.
[[nodiscard]] QString resetUsageStatistics(const ActionExportToLantiro& action);

#pragma once

#include "sqlwizard/EngineProfile.h"
#include "sqlwizard/WizardModels.h"

#include <QDialog>

#include <optional>

struct ConnectionLink;
namespace Ui {
class Interface_SelectTable;
}

/// The SQL wizard: composes a SELECT statement or, in table mode, chooses a table.
class Interface_SelectTable : public QDialog {
    Q_OBJECT

public:
    /// `connectionName` is that of an ODBC link, or "OleDB:" and that of an OLE DB link. A connection that
    /// cannot be opened is reported in a message box.
    Interface_SelectTable(QWidget* parent, const QString& connectionName, const QString& initialText,
                          GlobalParameters* parameters, bool tableMode);
    ~Interface_SelectTable() override;

    /// Only then is the dialog worth running.
    bool isConnected() const { return source != nullptr; }

    // The results of `exec`.
    bool accepted = false;
    QString sqlText;
    QString tableName;

private slots:
    void on_pbOk_clicked();
    void on_pbCancel_clicked() { close(); }
    void on_pbAutoDetect_clicked();
    void on_pbRefreshAll_clicked();
    void on_leFilter_textChanged(const QString& text) { tablesProxy.setFilterFixedString(text); }
    void on_cmbSchemaNames_editTextChanged(const QString& text);
    void on_cbSystem_clicked(bool ticked);
    void on_cmbFilter_currentIndexChanged(int index);
    void on_cbActiveFilter_clicked(bool ticked);
    void on_leFilterColumns_textChanged();
    void on_leTableLabel_textChanged(const QString& text);
    void on_cmbTablePrefix_currentIndexChanged(int index);
    void on_pteSQL_editingFinished();
    void on_pbSelectAll_clicked();
    void on_pbReset_clicked();
    void on_pbCheck_clicked();
    void on_pbUncheck_clicked();
    void on_cbGroupByMode_clicked(bool ticked);

private:
    void setUpViews();
    void setUpColumnWidths();
    bool openSource(const QString& connectionName);
    void loadRememberedProfile();
    void loadProfile(int index);
    void loadObjects();
    void schemaWasChosen();
    CatalogueScope scope() const;

    void slotSelectTable(const QModelIndex& index);
    void describeTable();
    void showParsedSelection();
    void applyParsed(const DBColumns& parsed);
    void changeSelectedColumns(const std::function<void(DBColumnInfo&)>& change);
    void generateSQL();
    QString identifierQuote() const { return profile ? profile->identifierQuote : QString(); }
    QString qualifiedTableName();

    GlobalParameters* const globalParameters;
    const bool tableMode;
    bool loading = true;
    std::unique_ptr<Ui::Interface_SelectTable> ui;

    std::unique_ptr<MetaDB> source;
    ConnectionLink* linkRecord = nullptr;
    std::optional<EngineProfile> profile;
    int profileIndex = -1;
    QString loadedSchema;

    Selection selection;
    SelectTableTablesModel tablesModel;
    SelectTableColumnsModel columnsModel{selection};
    SchemaNamesModel schemaNamesModel;
    MySortFilterProxyModel tablesProxy;
    ColumnsProxyModel columnsProxy{tableMode};
};

/// Runs the wizard on `text`, a statement or a table's name. Returns whether the user accepted a new one.
bool runSqlWizard(QWidget* parent, const QString& connectionName, QString& text, GlobalParameters* parameters,
                  bool tableMode);

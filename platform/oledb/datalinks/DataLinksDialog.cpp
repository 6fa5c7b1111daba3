/*
 * Fills a form with the installed ODBC drivers and data sources, and builds a connection string
 * from what the user chose. Both the test button and the accepted dialog pass through
 * tryConnection, which gives the string to the data-link service and initialises the resulting
 * data source. Failures travel as an HRESULT together with the thread's error object, from which
 * the test button takes its message.
 */
#include "datalinks/DataLinksDialog.h"

#include "datalinks/Classes.h"
#include "odbcapi/Handles.h"
#include "provider/ErrorRecords.h"
#include "ui_DataLinksDialog.h"

#include <QMessageBox>

namespace {

const QString sasPrefix = "Provider=sas.LocalProvider;Location=";

/// `list` is SQLDrivers or SQLDataSources.
QStringList installedNames(decltype(SQLDrivers)& list)
{
    // Without an environment the list is just empty, and the dialog still opens.
    OdbcHandle<SQL_HANDLE_ENV> environment;
    if (!SQL_SUCCEEDED(environment.allocate(nullptr)))
        return {};
    // ODBC wants the version to be declared before the environment is used for anything else.
    SQLSetEnvAttr(environment, SQL_ATTR_ODBC_VERSION, SQLPOINTER(SQL_OV_ODBC3), 0);
    QStringList names;
    SQLCHAR name[256];
    SQLCHAR details[1024];
    SQLSMALLINT length = 0;
    // The empty list selects SQL_FETCH_FIRST for the first call, and later calls continue from
    // there. The loop ends at SQL_NO_DATA or at an error. `length` serves both outputs because it
    // is not read.
    while (SQL_SUCCEEDED(list(environment, names.isEmpty() ? SQL_FETCH_FIRST : SQL_FETCH_NEXT, name,
                              sizeof name, &length, details, sizeof details, &length)))
        names.append(QString::fromUtf8(reinterpret_cast<const char*>(name)));
    return names;
}

// Doubles the quotes inside, as parseConnectionString expects: `a"b` becomes `"a""b"`.
QString enclosed(QString value)
{
    return '"' + value.replace('"', "\"\"") + '"';
}

// GetErrorInfo also clears the thread's error object, so a second call would not find the same
// error again. It returns S_FALSE, which is a success code, when there is none, hence the
// comparison with S_OK.
QString takeErrorDescription()
{
    ComPtr<IErrorInfo> error;
    TaskMemory<OLECHAR> description;
    if (GetErrorInfo(0, error.put()) == S_OK)
        error->GetDescription(description.put());
    return fromOleText(description.get());
}

} // namespace

DataLinksDialog::DataLinksDialog(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::DataLinksDialog>())
{
    ui->setupUi(this);
    ui->cbDriver->addItems(installedNames(SQLDrivers));
    ui->cbDataSource->addItems(installedNames(SQLDataSources));
    // The index of the provider is used as the index of the page, so the entries of the box must
    // be in the order of the pages. isSas relies on this too, as it looks at the page and not at
    // the box.
    connect(ui->cbProvider, qOverload<int>(&QComboBox::currentIndexChanged), ui->pages,
            &QStackedWidget::setCurrentIndex);
    connect(ui->rbDriver, &QRadioButton::toggled, ui->cbDriver, &QWidget::setEnabled);
    connect(ui->rbDataSource, &QRadioButton::toggled, ui->cbDataSource, &QWidget::setEnabled);
    connect(ui->pbTest, &QPushButton::clicked, this, &DataLinksDialog::showTestResult);
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

DataLinksDialog::~DataLinksDialog() = default;

// Accepting the dialog connects anew, whether or not the test button was used before.
HRESULT DataLinksDialog::prompt()
{
    return exec() == Accepted ? tryConnection()
                              : raiseError(DB_E_CANCELED, "OLE DB data links", "The dialog was cancelled.");
}

QString DataLinksDialog::connectionString() const
{
    // Its readers take all that follows this prefix for the directory, so it has no quotes.
    if (isSas())
        return sasPrefix + ui->leDirectory->text();

    QStringList parts = {"Provider=MSDASQL",
                         ui->rbDriver->isChecked()
                             ? "Driver=" + enclosed(ui->cbDriver->currentText())
                             : "Data Source=" + enclosed(ui->cbDataSource->currentText())};
    // A field left empty adds no key at all. The values are enclosed because they may hold ';',
    // which the additional settings need between one another.
    const auto add = [&](const QString& key, const QLineEdit* edit) {
        if (!edit->text().isEmpty())
            parts.append(key + '=' + enclosed(edit->text()));
    };
    add("Extended Properties", ui->leSettings);
    add("User ID", ui->leUser);
    add("Password", ui->lePassword);
    return parts.join(';');
}

bool DataLinksDialog::isSas() const
{
    return ui->pages->currentWidget() == ui->sasPage;
}

HRESULT DataLinksDialog::tryConnection() const
{
    // Here the directory is enclosed, unlike in connectionString, because this text goes through
    // parseConnectionString, where a bare ';' in the directory would end the value.
    const QString text = isSas() ? sasPrefix + enclosed(ui->leDirectory->text()) : connectionString();
    ComPtr<IDataInitialize> service;
    ComPtr<IDBInitialize> dataSource;
    // COM has to be initialised on this thread before an object is created. S_FALSE, for a thread
    // where it already is, does not count as a failure.
    HRESULT result = CoInitialize(nullptr);
    if (!FAILED(result))
        result = CoCreateInstance(CLSID_MSDAINITIALIZE, nullptr, CLSCTX_INPROC_SERVER, IID_IDataInitialize,
                                  service.put());
    if (!FAILED(result))
        result = service->GetDataSource(nullptr, CLSCTX_INPROC_SERVER, oleText(text), IID_IDBInitialize,
                                        dataSource.put());
    // The data source is released on return, so the connection serves only to find out whether it
    // can be made.
    return FAILED(result) ? result : dataSource->Initialize();
}

void DataLinksDialog::showTestResult()
{
    if (FAILED(tryConnection()))
        QMessageBox::warning(this, windowTitle(), "The connection failed.\n" + takeErrorDescription());
    else
        QMessageBox::information(this, windowTitle(), "The connection works.");
}

#pragma once

#include "host/QuorvelaPluginInterface.h"

#include <QObject>

/// The plug-in object. Its metadata makes the library export `qt_plugin_instance`.
class MyQuorvelaDBPlugins : public QObject, public QuorvelaPluginInterface {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QuorvelaPluginInterface_iid)
    Q_INTERFACES(QuorvelaPluginInterface)

public:
    MyQuorvelaDBPlugins();

    ActionItem* createAction(int index, unsigned flags) override;
    void setupScriptEngine(QScriptEngine* engine) override;
    double version() override { return 3.78; }
    const char* configMenuText() override { return "Configure Lantiro && UwAmp"; }
    QDialog* createConfigDialog(QWidget* parent) override;
    int handleXMLNode(XMLNode) override { return 0; }
};

extern "C" Q_DECL_EXPORT QObject* qt_plugin_instance();
/// What a loader of Qt 4 asks for before it takes a library as a plug-in.
extern "C" Q_DECL_EXPORT const char* qt_plugin_query_verification_data();

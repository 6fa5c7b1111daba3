#pragma once

#include "host/XMLNode.h"

#include <QtPlugin>

class ActionItem;
class QDialog;
class QScriptEngine;
class QWidget;

/// What the host asks of a plug-in. It owns whatever it is given.
class QuorvelaPluginInterface {
public:
    virtual ~QuorvelaPluginInterface() = default;

    /// A new prototype for the indexes 0, 1, 2 and so on; null after the last.
    virtual ActionItem* createAction(int index, unsigned flags) = 0;
    virtual void setupScriptEngine(QScriptEngine* engine) = 0;
    virtual double version() = 0;
    virtual const char* configMenuText() = 0;
    virtual QDialog* createConfigDialog(QWidget* parent) = 0;
    virtual int handleXMLNode(XMLNode node) = 0;
};

#define QuorvelaPluginInterface_iid "QuorvelaPluginInterface/1.0"
Q_DECLARE_INTERFACE(QuorvelaPluginInterface, QuorvelaPluginInterface_iid)

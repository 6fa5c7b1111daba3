#pragma once

#include "host/GlobalParameters.h"
#include "host/OneRow.h"
#include "host/RunActivity.h"
#include "host/XMLNode.h"

#include <functional>

class QDateTime;
class QPixmap;
class QTextStream;
class UpdateClassWidget;
class QWidget;
class ActionItem;

/// While it lives, what this thread logs comes from that action, or from the host for null, so that the
/// terminal can say who wrote a line.
class SpeakingAction {
public:
    explicit SpeakingAction(const ActionItem* action);
    ~SpeakingAction();
    SpeakingAction(const SpeakingAction&) = delete;
    SpeakingAction& operator=(const SpeakingAction&) = delete;

    static const ActionItem* current();

private:
    const ActionItem* previous;
};

/// The base of every action: what the host asks of it, and how it gets and hands on rows.
class ActionItem {
public:
    enum class Kind { DatabaseReader = 0, FileReader = 1, Writer = 2, Operator = 3 };
    /// One step of a run: makes at most one row ready, and returns 0 to go on or 1 at the end.
    using RunFunction = int (*)(ActionItem*);

    /// A prototype gets the empty node and no parameters.
    ActionItem(XMLNode node, GlobalParameters* parameters);
    ActionItem(const ActionItem&) = delete;
    ActionItem& operator=(const ActionItem&) = delete;

    virtual QString getName() const = 0;
    virtual UpdateClassWidget* createInterface(QWidget*) { return nullptr; }
    virtual QPixmap getIcon(double scale) const;
    virtual void addPinIn() {}
    virtual void addPinOut() {}
    virtual void removePinIn() {}
    virtual void removePinOut() {}
    virtual QString toolTip() const { return {}; }
    virtual void showHelp() const {}
    virtual QStringList getFileTypes() const { return {}; }
    virtual QStringList getTags() const { return {}; }
    virtual QStringList getKeywords() const { return {}; }
    virtual QStringList getAlternativeNames() const { return {}; }
    virtual ActionItem* clone();
    virtual void save(QTextStream& out, const QString& extraAttributes);
    /// 0 to go, 1 to refuse the run.
    virtual int init() { return 0; }
    /// Releases what the run holds. May be called any number of times.
    virtual int closeRun() { return 0; }
    virtual void setRunFunction() = 0;
    virtual void wakeAll() {}
    /// From 0 to 1, or -1 without an estimate. By default that of the action on pin 0.
    virtual double computeCompletion();
    virtual bool completionIn2Pass() const { return false; }
    virtual bool canRunInParallel() const { return false; }
    virtual int fullTableRequiredToComputeMetas(int pin, bool* required);
    virtual QString getHDFile() const { return {}; }
    virtual QDateTime getHDTime() const;
    virtual void clearHDFile() {}
    virtual ~ActionItem() = default;
    virtual ActionItem* createFromXML(XMLNode node, GlobalParameters* parameters) const = 0;

    /// Whether a run may write a file or change a database although `skipDatabaseWrites` is set. The host
    /// does not run such an action merely to learn its columns.
    virtual bool hasSideEffects() const { return true; }

    int getIdx() const { return id; }
    /// "name #id", for messages.
    QString label() const;
    double completion() { return computeCompletion(); }
    QString expandString(const QString& text) const;
    QString expandFile(const QString& fileName) const;
    /// For a text that came from a row or from a script: the environment does not serve it.
    QString expandDataString(const QString& text) const;
    QString expandDataFile(const QString& fileName) const;

    /// Null without a wire.
    ActionItem* getActionItemOnInPin(int pin) const { return inputs.value(pin); }
    /// Null at the end of the input, and once the run has failed or was stopped: `isRunning` tells which.
    OneRow* getNextRowFromInPin(int pin);
    /// The columns of the rows that come on the pin, known also when none came; null without a wire.
    const PinOutMetaData* columnsOnInPin(int pin) const;
    /// For an action whose rows have the columns of its input: gives its output those columns when no row
    /// came, so that a result without rows still has them.
    void takeColumnsOfInPin(int pin);
    OneRow* getOutputRowForOutputPin(int) { return &outputRow; }
    /// The row leaves when the step returns, so its cells may still be filled.
    void setRowReadyForOutput(int) { rowReady = true; }
    bool isRunning() const { return globalParameters->isRunning(); }
    /// Tells the progress line what the action does while no row moves, as "writing 't.gpkg'", until the
    /// host's call that it is in returns: a step, `init` or `closeRun`. On the run's thread, as the action's
    /// code runs.
    void namePhase(const QString& phase);

    GlobalParameters* const globalParameters;
    Kind kind = Kind::Operator;
    int nInputPins = 1;
    int nOutputPins = 1;
    bool hasWarning = false;
    bool hasError = false;

    /// What `saveAI` writes on every element, beside the action's own attributes.
    static constexpr const char* commonAttributes[] = {"id", "minVersion"};

protected:
    /// Starts the element, which the caller goes on with its attributes and ends.
    void saveAI(QTextStream& out, const QString& extraAttributes, double oldestHostVersion) const;

    RunFunction runFunction = nullptr;

private:
    friend class Graph;
    friend class GraphRun;

    /// The host's side of a run.
    struct Flow {
        bool ended = false;
        bool isConsumed = false;
        bool hasStepped = false;
        bool hasPulled = false;
        quint64 rowCount = 0;
        PinOutMetaData columns;
        std::function<void(const OneRow&)> tap;
        std::function<void(const OneRow&)> atEnd;
        RunActivity* activity = nullptr;
        bool namedPhase = false;
    };

    /// While it lives, the action's code runs: what it logs is its own, and the progress line knows it.
    class Call {
    public:
        // In the header, so that a step pays no call for them.
        explicit Call(ActionItem& action) : action(action), speaking(&action)
        {
            if (action.flow.activity)
                previous = action.flow.activity->enter(&action);
        }
        ~Call()
        {
            if (RunActivity* activity = action.flow.activity) {
                activity->leave(previous);
                if (action.flow.namedPhase)
                    forgetPhase();
            }
        }
        Call(const Call&) = delete;
        Call& operator=(const Call&) = delete;

    private:
        void forgetPhase();

        ActionItem& action;
        const SpeakingAction speaking;
        const ActionItem* previous = nullptr;
    };

    OneRow* produceRow();
    bool keepsItsColumns();
    void failRun(const QString& reason);

    int id;
    QMap<int, ActionItem*> inputs;
    OneRow outputRow;
    bool rowReady = false;
    Flow flow;
};

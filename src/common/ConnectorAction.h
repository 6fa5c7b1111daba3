#pragma once

#include "common/Attributes.h"
#include "host/ActionItem.h"
#include "host/MainUI.h"

#include <exception>
#include <utility>

/// A new action of that class; null when there is no memory for it.
template<class Action>
ActionItem* makeAction(XMLNode node, GlobalParameters* parameters) noexcept
try {
    return new Action(node, parameters);
} catch (const std::bad_alloc&) {
    return nullptr;
}

using ActionFactory = ActionItem* (*)(XMLNode, GlobalParameters*);

/// What the host's palette shows of an action type. Each type has one, for the life of the process.
struct CatalogueEntry {
    const char* name;
    ActionFactory create;
    const char* toolTip;
    const char* helpPage;
    const char* icon; ///< a file of the plug-in's resources
    QStringList tags = {};
    QStringList keywords = {};
    QStringList fileTypes = {};
};

/// What the plug-in's actions share: the catalogue, saving, and the ways to end or to warn.
class ConnectorAction : public ActionItem {
public:
    QString getName() const override { return entry.name; }
    QPixmap getIcon(double scale) const override;
    QString toolTip() const override { return entry.toolTip; }
    void showHelp() const override;
    QStringList getFileTypes() const override { return entry.fileTypes; }
    QStringList getTags() const override { return entry.tags; }
    QStringList getKeywords() const override { return entry.keywords; }
    void save(QTextStream& out, const QString& extraAttributes) override;
    /// Refuses an attribute that is out of its range, then asks `prepareRun`.
    int init() final;
    ActionItem* createFromXML(XMLNode node, GlobalParameters* parameters) const override;

    /// Logs an error and fails the run. Returns true, which is also a step's 1: `return fail("...");`
    bool fail(const QString& message);
    /// Fails the run for a reason that is already in the log.
    bool fail();
    /// Logs a warning and sets the warning flag.
    void warn(const QString& message);

    /// Calls `work`, in which a failure sets only the error flag: the run fails once the step has ended, so
    /// that the step can still hand on rows that say what has become of them. Returns what `work` returns.
    template<class Work>
    auto deferringFailure(Work work)
    {
        struct Restore {
            bool& flag;
            bool old;
            ~Restore() { flag = old; }
        } restore{defersFailure, std::exchange(defersFailure, true)};
        return work();
    }

    Attributes attributes;

protected:
    ConnectorAction(const CatalogueEntry& entry, const XMLNode& node, GlobalParameters* parameters);

    /// The oldest host that reads the element as it would be saved now.
    virtual double oldestHostVersion() const = 0;
    /// Writes what follows the attributes; by default "/>\n".
    virtual void saveContent(QTextStream& out);
    virtual const char* iconFile() const { return entry.icon; }
    /// The action's own checks and set-up. Returns true, after `fail`, to refuse the run.
    virtual bool prepareRun() { return false; }

    /// Makes a member function the run's step: `setStep<&ActionExpandGIS::firstStep>()`.
    template<auto step>
    void setStep()
    {
        runFunction = [](ActionItem* action) noexcept -> int {
            auto* self = static_cast<ConnectorAction*>(action);
            return self->guarded([self] { return self->invoke(step); });
        };
    }

    /// An exception, which can only be a lack of memory or room, fails the run instead of reaching the host.
    template<class Work>
    int guarded(Work work) noexcept
    {
        try {
            return work();
        } catch (const std::exception& exception) {
            return failOn(exception);
        }
    }

private:
    template<class Action, class Result>
    int invoke(Result (Action::*step)())
    {
        return (static_cast<Action*>(this)->*step)();
    }

    bool failOn(const std::exception& exception);

    const CatalogueEntry& entry;
    bool defersFailure = false;
};

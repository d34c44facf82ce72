#pragma once
// How assistive technology sees a form: a top-level form is a window (a
// frame, named by its title) rather than a bare pane, and it says when it is
// busy, so a screen reader can tell that a command is running without the
// focus being moved to say so.

class QAccessibleInterface;
class QObject;
class QString;

// The accessibility factory for forms; installed once, by the first form.
QAccessibleInterface* FormAccessibleFactory(const QString& className, QObject* object);

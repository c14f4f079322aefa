#pragma once

#include <QString>
#include <QWidget>
#include <QtGlobal>

namespace duvanto::testing {

// The widget of type T named `name` ("Label1_53", "Command1", "Text3_0") among the window's
// children. The window builds every designed widget as a direct child, so only direct children
// are searched unless told otherwise. A widget that is missing or of another type ends the test
// program with its name: every designed widget exists, so a miss is a fault of the window or of
// the test, and no test step can go on without it.
template <typename T>
T* child(const QWidget& window, const QString& name,
         Qt::FindChildOptions options = Qt::FindDirectChildrenOnly) {
    T* widget = window.findChild<T*>(name, options);
    if (!widget) {
        qFatal("no %s named %s", T::staticMetaObject.className(), qPrintable(name));
    }
    return widget;
}

template <typename T>
T* child(const QWidget& window, const char* name,
         Qt::FindChildOptions options = Qt::FindDirectChildrenOnly) {
    return child<T>(window, QString::fromLatin1(name), options);
}

}  // namespace duvanto::testing

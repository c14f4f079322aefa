#pragma once

// Quits the application once a window has drawn its first frame: the window's first paint
// event posts the quit, which runs after that repaint has painted every child and flushed.

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QWidget>

#include <functional>

namespace duvanto::bench {

class FirstFrame final : public QObject {
public:
    // `then` runs once the first frame is out; by default the application quits.
    explicit FirstFrame(QWidget& window, std::function<void()> then = {})
        : QObject(&window), then_(std::move(then)) {
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!seen_ && event->type() == QEvent::Paint) {
            seen_ = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    if (then_) {
                        then_();
                    } else {
                        QCoreApplication::quit();
                    }
                },
                Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> then_;
    bool seen_ = false;
};

}  // namespace duvanto::bench

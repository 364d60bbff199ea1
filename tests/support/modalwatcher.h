#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

namespace vx::test {

// Acts on a window once it is up, from inside the modal loop that shows it.
// Owned by the test's fixture: a window that never shows drops the action
// with the fixture, instead of firing in the next test.
class ModalWatcher {
public:
    // Polls `find` until it gives a window, then runs `act` on it once.
    void when(std::function<QWidget*()> find, std::function<void(QWidget*)> act)
    {
        timer_ = std::make_unique<QTimer>();
        timer_->setInterval(5);
        QObject::connect(timer_.get(), &QTimer::timeout, [this, find, act] {
            QWidget* w = find();
            if (!w)
                return;
            timer_->stop();
            act(w);
        });
        timer_->start();
    }
    // Runs `act` on the next modal window that shows.
    void onNextModal(std::function<void(QWidget*)> act)
    {
        when([] { return QApplication::activeModalWidget(); }, std::move(act));
    }
    void stop() { timer_.reset(); }

private:
    std::unique_ptr<QTimer> timer_;
};

} // namespace vx::test

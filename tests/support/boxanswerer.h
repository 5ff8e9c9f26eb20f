#pragma once
// Answers the message boxes that the dialog runs modally, in the order expected: each by its
// title and text, with the named button. A box without buttons (the configuring box) is left
// to the code that closes it. Any other box is recorded and closed (No when it has one), so
// that a test fails instead of hanging.

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>
#include <QTimer>

#include <deque>
#include <functional>

class BoxAnswerer : public QObject
{
public:
    BoxAnswerer()
    {
        connect(&poller, &QTimer::timeout, this, &BoxAnswerer::answer);
        poller.start(5);
    }

    // `meanwhile` runs while the box is up, just before it is answered.
    void expect(const QString& title, const QString& text, QMessageBox::StandardButton button,
                std::function<void()> meanwhile = {})
    {
        queue.push_back({title, text, button, std::move(meanwhile)});
    }
    // A box that may come any number of times between the expected ones (a Stop that finds
    // the worker busy with a progress report).
    void allow(const QString& title, const QString& text, QMessageBox::StandardButton button)
    {
        allowed.push_back({title, text, button, {}});
    }
    int pending() const { return int(queue.size()); }
    int allowedSeen = 0;

    QStringList unexpected; // "title|text" of each box not expected

private:
    struct Expected {
        QString title;
        QString text;
        QMessageBox::StandardButton button;
        std::function<void()> meanwhile;
    };

    void answer()
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible() || box->buttons().isEmpty())
            return;
        if (!queue.empty()) {
            const Expected next = queue.front();
            if (box->windowTitle() == next.title && box->text() == next.text &&
                box->button(next.button)) {
                queue.pop_front();
                if (next.meanwhile)
                    next.meanwhile();
                box->button(next.button)->click();
                return;
            }
        }
        for (const Expected& a : allowed) {
            if (box->windowTitle() == a.title && box->text() == a.text && box->button(a.button)) {
                ++allowedSeen;
                box->button(a.button)->click();
                return;
            }
        }
        unexpected << box->windowTitle() + "|" + box->text();
        QAbstractButton* no = box->button(QMessageBox::No);
        (no ? no : box->buttons().first())->click();
    }

    QTimer poller;
    std::deque<Expected> queue;
    std::deque<Expected> allowed;
};

#pragma once
// Answers the message boxes that the code under test runs modally. Each expected box is
// matched by title and text, in order, and answered with its button; a box with no buttons
// (the configuring box) is left to the code that closes it. Any other box is recorded as
// unexpected and closed (with No when it has one), so that a test fails instead of hanging.

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>
#include <QTimer>
#include <deque>

class ModalAnswerer : public QObject
{
public:
    ModalAnswerer()
    {
        timer.setInterval(5);
        connect(&timer, &QTimer::timeout, this, &ModalAnswerer::poll);
        timer.start();
    }

    void expect(const QString& title, const QString& text, QMessageBox::StandardButton answer)
    {
        expected.push_back({title, text, answer});
    }
    // Boxes still expected.
    int pending() const { return int(expected.size()); }
    // "title|text" of every box that was not expected.
    QStringList unexpected;
    // "title|text" of every box answered or seen, in order.
    QStringList seen;

private:
    struct Answer {
        QString title;
        QString text;
        QMessageBox::StandardButton button;
    };

    void poll()
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        const QString id = box->windowTitle() + "|" + box->text();
        if (box->buttons().isEmpty()) {
            if (seen.isEmpty() || seen.last() != id)
                seen << id;
            return;
        }
        seen << id;
        if (!expected.empty() && expected.front().title == box->windowTitle() &&
            expected.front().text == box->text() && box->button(expected.front().button)) {
            const QMessageBox::StandardButton button = expected.front().button;
            expected.pop_front();
            box->button(button)->click();
            return;
        }
        unexpected << id;
        if (QAbstractButton* no = box->button(QMessageBox::No))
            no->click();
        else
            box->buttons().first()->click();
    }

    QTimer timer;
    std::deque<Answer> expected;
};

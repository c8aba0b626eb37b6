#pragma once
// What a store's check of an editor's input found: the message for the user and the column
// whose field takes the focus, so that a window asks once and shows what it is told.
#include <QString>

struct InputProblem {
    QString message; // empty: the input passed
    QString column;  // the table column of the field at fault

    bool failed() const { return !message.isEmpty(); }
};

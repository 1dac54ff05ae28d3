#pragma once
// A splitter whose handles show a thin line in the program's splitter colour instead of the
// style's grip.
#include <QSplitter>
#include <QSplitterHandle>

class TSplitterLineHandle : public QSplitterHandle {
public:
    using QSplitterHandle::QSplitterHandle;

protected:
    void paintEvent(QPaintEvent *event) override;
};

class TSplitter : public QSplitter {
public:
    using QSplitter::QSplitter;

protected:
    QSplitterHandle *createHandle() override;
};

#pragma once
// The wizard's save-options page: the target folder, folder structure, data streams and the
// replacement of characters names refuse, with the space required and available.
#include <QWidget>
#include <cstdint>
#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TfrmSaveOptions : public QWidget {
public:
    explicit TfrmSaveOptions(QWidget *parent = nullptr);
    // The files to be written take Stored bytes of data and leave Holes bytes of holes.
    void PrepareInfo(bool UseRestoreFolders, qint64 Stored, qint64 Holes);
    void ApplySettings(bool ToForm);
    // Free bytes at the target; -1 when unknown.
    qint64 SpaceAvailable() const;
    // Asks the free bytes and block size at a path (the save walk's question); unset: unknown.
    std::function<bool(const QString &Path, std::int64_t &Free, std::int64_t &Block)> FreeSpace;

    QLabel *lblPath = nullptr, *lblSpaceRequired = nullptr, *lblSpaceAvailable = nullptr;
    QLineEdit *edPath = nullptr, *edUnknownSymbols = nullptr;
    QPushButton *btnPath = nullptr;
    QCheckBox *cbRestoreFolders = nullptr, *cbRecoveryADS = nullptr, *cbReplaceSymbols = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void edPathChange();
};

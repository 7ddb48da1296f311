#pragma once

#include <QString>

class QWidget;

namespace quorvik {

struct FileDialogRequest
{
    QString title;
    QString filter;                 // as Qt writes it: "Database (*.mdb);;All files (*)"
    QString startFolder;            // where the dialog opens
    QString fileName;               // suggested name (save)
    bool fileMustExist = true;      // open
    bool askBeforeReplacing = true; // save
    bool hideFilterPattern = false; // show the filter's text without its last "(pattern)", which is still matched
};

// Open and save dialogs. Each returns the chosen path, or an empty string when the user cancels.
class FileDialogService
{
public:
    virtual ~FileDialogService() = default;
    virtual QString openFile(QWidget* parent, const FileDialogRequest& request) = 0;
    virtual QString saveFile(QWidget* parent, const FileDialogRequest& request) = 0;
};

class QtFileDialogService final : public FileDialogService
{
public:
    QString openFile(QWidget* parent, const FileDialogRequest& request) override;
    QString saveFile(QWidget* parent, const FileDialogRequest& request) override;
};

} // namespace quorvik

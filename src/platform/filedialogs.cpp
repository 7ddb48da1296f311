/*
 * Shows modal Qt file dialogs for opening and saving, set up from a FileDialogRequest, and returns
 * the chosen path, or an empty string when the dialog is cancelled or nothing is selected.
 */
#include "platform/filedialogs.h"

#include <QDir>
#include <QFileDialog>

namespace quorvik {

QString QtFileDialogService::openFile(QWidget* parent, const FileDialogRequest& request)
{
    QFileDialog dialog(parent, request.title, request.startFolder, request.filter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // With fileMustExist only an existing file can be accepted; otherwise any typed name is
    // returned.
    dialog.setFileMode(request.fileMustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    // When asked, the patterns after each filter's name are hidden.
    dialog.setOption(QFileDialog::HideNameFilterDetails, request.hideFilterPattern);
    if (!request.fileName.isEmpty())
        dialog.selectFile(request.fileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    // Only the first of the selected files is returned.
    return dialog.selectedFiles().constFirst();
}

QString QtFileDialogService::saveFile(QWidget* parent, const FileDialogRequest& request)
{
    QFileDialog dialog(parent, request.title, request.startFolder, request.filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::HideNameFilterDetails, request.hideFilterPattern);
    // Replacing an existing file is confirmed unless the request says not to ask.
    if (!request.askBeforeReplacing)
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (!request.fileName.isEmpty())
        dialog.selectFile(request.fileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

} // namespace quorvik

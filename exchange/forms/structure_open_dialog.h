#pragma once
// File-open dialogs with a preview: whenever another existing file or another file type is
// selected, a small square view pops up below the pointer and its owner paints a preview of the
// file into it; the view closes once the pointer has moved away. The structure open dialog lists
// the program's own record files and the built-in structure formats, and previews the selected
// file with the reader of the selected type.
#include <QFileDialog>
#include <QTimer>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "exchange/forms/auto_size_window.h"

namespace exchange::forms {

class THintOpenDialog : public QFileDialog {
public:
    explicit THintOpenDialog(QWidget* owner);
    ~THintOpenDialog() override;

    TGraphicDrawNotify OnPaint;
    int HintSize = 150;
    std::function<void()> FileChange;

    const QString& SelectedFileName() const { return FOldFileName; }
    int SelectedFilter() const { return FOldFilterIndex; }
    // The chosen file type, counted from 1 in the filter's order.
    int FilterIndex() const;
    void SetFilterIndex(int index);
    // The file the dialog points at now: the current one while browsing, the chosen one after.
    QString FileName() const;
    TGraphHintWindow* HintView() const { return FGraphicHint.get(); }

    // A new existing file or type: the view is shown anew with its preview.
    void UpdateHint();
    // Closes the view once the pointer has moved more than 10 pixels from where it opened.
    void TimerTick();

protected:
    void done(int result) override;

private:
    void closeHint();

    std::unique_ptr<TGraphHintWindow> FGraphicHint;
    QTimer FTimer;
    QString FOldFileName;
    int FOldFilterIndex = -1;
    QPoint FCursorPos;
    QString current_;
};

// The folder and file type of the last structure loaded, and of the last one saved, for the next
// dialog of the run.
struct StructureDialogState {
    std::string folder;
    int filterIndex = 1;
};
StructureDialogState& LastStructureOpen();
StructureDialogState& LastStructureSave();

class TStructureOpenDialog : public THintOpenDialog {
public:
    explicit TStructureOpenDialog(QWidget* owner);
    ~TStructureOpenDialog() override;
    // Paints the selected file's structure into the view's canvas; an unreadable file leaves it blank.
    void DrawPreview(QWidget* Sender, platform::Canvas& Canvas);

private:
    std::string FDirStore;
};

// A file type of the structure file dialogs: its name, its file name patterns ("*.mol") and the
// format name its files are read or written with (empty for the program's own types).
struct StructureFileType {
    QString name;
    QStringList patterns;
    std::string format;
};
// The type as a file dialog lists it: "name (*.a *.b)".
QString nameFilterOf(const StructureFileType& type);
// The types both structure file dialogs list: the program's own record files, the five built-in
// formats in their order, and the listed library formats of the given format types in list order.
StructureFileType templateFileType();
std::vector<StructureFileType> builtinFileTypes();
std::vector<StructureFileType> libraryFileTypes(std::initializer_list<std::int32_t> formatTypes);
// The open dialog's file types in filter order: 1 the program's own record files, 2 to 6 the
// built-in formats, from 7 the listed formats of the exchange-format libraries that read files.
std::vector<StructureFileType> structureOpenTypes();
QStringList structureOpenFilters();

}  // namespace exchange::forms

// The main window's commands that share a translation: Save ROM As, Create Patch and Image
// Information.

#include "windows/form1.h"

#include "windows/field_messages.h"
#include "windows/rom_folders.h"
#include "windows/sharing_messages.h"

#include "romtext/copier_header.h"
#include "romtext/patch_files.h"

#include <QFileDialog>
#include <QFileInfo>

#include <filesystem>

namespace windows {

namespace {

// The ROM patterns as a file dialog's filter.
QString romFilter() {
    // Qt reads the patterns between the parentheses as separated by spaces, so the semicolons of
    // RomPatterns are dropped and the spaces that stay in it must do the separating. The size is
    // passed along with the data, so no terminating zero is relied on.
    return QStringLiteral("ROM images (%1)")
        .arg(QString::fromLatin1(RomPatterns.data(), static_cast<qsizetype>(RomPatterns.size()))
                 .remove(QLatin1Char(';')));
}

// The path a file dialog gave, as the file system takes it.
std::string pathOf(const QString &chosen) {
    return QFile::encodeName(chosen).toStdString();
}

// Where Create Patch offers to write the patch: beside the open image, its name with .bps.
QString offeredPatch(const std::string &image) {
    // Only the last extension is replaced: "hack.v2.sfc" is offered as "hack.v2.bps", and a name
    // without one gains .bps.
    return widgets::shownPath(std::filesystem::path(image).replace_extension(".bps").string());
}

QString noImageOpen(const QString &command) {
    return QStringLiteral("No ROM image is open: choose one with File, Load ROM (F2) first, then "
                          "%1.")
        .arg(command);
}

} // namespace

// The returned function keeps the bare parent pointer, so it must not be called once that widget
// is gone.
Form1::ChooseFile fileDialog(QWidget *parent) {
    return [parent](const Form1::FileQuestion &question) -> std::optional<std::string> {
        const QString chosen = question.kind == Form1::FileQuestion::Kind::Open
                                   ? QFileDialog::getOpenFileName(parent, question.title,
                                                                  question.start, question.filters)
                                   : QFileDialog::getSaveFileName(parent, question.title,
                                                                  question.start, question.filters);
        // Both Qt dialogs return a null string when the user cancels, which becomes nothing here
        // so that callers need test only the optional.
        if (chosen.isEmpty())
            return std::nullopt;
        return pathOf(chosen);
    };
}

bool Form1::mayWriteIntoHeadered() {
    const std::int64_t size = m_session.imageSize();
    // Size is the only thing looked at to tell a headered image. With no edited fields there is
    // nothing to warn about, so the question is skipped and no answer is recorded.
    if (m_headeredAllowed || unwrittenCount() == 0 ||
        !romtext::LooksHeadered(static_cast<std::uint64_t>(size)))
        return true;
    const widgets::Choice answer =
        askKeepingFocus({headeredQuestion(m_session.imagePath(), size, unwrittenCount()),
                         {widgets::Choice::WriteAnyway, widgets::Choice::Cancel},
                         widgets::Choice::Cancel});
    // Only a yes is remembered. After Cancel the flag stays false, and the next write asks again.
    m_headeredAllowed = answer == widgets::Choice::WriteAnyway;
    return m_headeredAllowed;
}

void Form1::reportNotWritten(const QString &what, const QString &why) {
    // Both texts go in through one arg call: in two calls, a "%2" inside a file name in the first
    // would be taken for a place to fill.
    m_report(QStringLiteral("%1\n%2").arg(what, why));
}

void Form1::SSaveAs_Click() {
    const std::string open = m_session.imagePath();
    if (open.empty()) {
        m_report(noImageOpen(QStringLiteral("Save ROM As")));
        return;
    }
    const auto target = m_chooseFile({FileQuestion::Kind::Save, QStringLiteral("Save ROM As"),
                                      widgets::shownPath(open), romFilter()});
    // The order matters: a cancelled file dialog ends the command before the header question is
    // put.
    if (!target || !mayWriteIntoHeadered())
        return;
    // The result can be dropped because saveAs has already told the user about a failure.
    static_cast<void>(saveAs(*target));
}

bool Form1::saveAs(const std::string &target) {
    const std::string open = m_session.imagePath();
    // The first try refuses when the image changed on disk, so the user can decide before a new
    // image is made from it.
    auto saved = m_session.SaveAs(target, romtext::IfChanged::Refuse);
    if (!saved) {
        if (const auto *changed = std::get_if<romtext::ChangedOnDisk>(&saved.error())) {
            switch (askAboutChangeOnDisk(*changed, Into::ANewImage)) {
            case widgets::Choice::WriteAnyway:
                // This assignment destroys the error that changed points into, so changed must not
                // be read after it. The outcome of the second try is judged by the same check
                // below as that of the first.
                saved = m_session.SaveAs(target, romtext::IfChanged::WriteAnyway);
                break;
            case widgets::Choice::Reload:
                // Reloading gives up this save: no new image is made, and the user has to start
                // the command again.
                reloadDiscardingEdits();
                return false;
            default:
                return false;
            }
        }
    }
    // Reached with an error either when the first try failed for a reason other than a change on
    // disk, or when the second try failed.
    if (!saved) {
        const QString what = QStringLiteral("Cannot write the new image %1. %2 stays open, as it "
                                            "was, with its edits unwritten.")
                                 .arg(widgets::shownPath(target), widgets::shownPath(open));
        if (const auto *image = std::get_if<romtext::FieldError>(&saved.error())) {
            // A field error carries its row, so the focus can go to that box; the file errors
            // below belong to no box.
            reportAbout(QStringLiteral("%1\n%2").arg(what, describe(*image)), image->row);
        } else if (const auto *file = std::get_if<romtext::FileError>(&saved.error())) {
            if (file->kind == romtext::FileError::Kind::SameFileAsInput)
                m_report(QStringLiteral("%1 is the open image itself: Save ROM writes into it, "
                                        "and Save ROM As needs the name of another file. Nothing "
                                        "was written.")
                             .arg(widgets::shownPath(target)));
            else
                reportNotWritten(what, describe(*file));
        }
        return false;
    }
    // Only the rows SaveAs lists are filled again from the session; the other boxes keep their
    // text.
    for (const romtext::RowText &changed : saved->changed)
        showSaved(changed.row);
    updateCaption();
    reportRestored(saved->restored);
    return true;
}

void Form1::CCreatePatch_Click() {
    const std::string edited = m_session.imagePath();
    if (edited.empty()) {
        m_report(noImageOpen(QStringLiteral("Create Patch")));
        return;
    }
    // MakePatchFile is given paths, not the session, so edits still in the boxes would be missing
    // from the patch.
    if (const int count = unwrittenCount(); count > 0) {
        const QString file = widgets::shownPath(edited);
        const QString question =
            count == 1 ? QStringLiteral("1 field is not yet written into %1, and a patch is made "
                                        "from the file as it is on the disk.\nWrite it first?")
                             .arg(file)
                       : QStringLiteral("%1 fields are not yet written into %2, and a patch is "
                                        "made from the file as it is on the disk.\nWrite them "
                                        "first?")
                             .arg(count)
                             .arg(file);
        // Cancel short-circuits the write, and either a Cancel or a failed write ends the command
        // before any file is asked for.
        if (askKeepingFocus({question,
                             {widgets::Choice::Save, widgets::Choice::Cancel},
                             widgets::Choice::Save}) != widgets::Choice::Save ||
            !writeEdits())
            return;
    }
    const QString folder = QFileInfo(widgets::shownPath(edited)).absolutePath();
    const auto original =
        m_chooseFile({FileQuestion::Kind::Open, QStringLiteral("Create Patch: the Original Image"),
                      folder, romFilter()});
    if (!original)
        return;
    const auto patch = m_chooseFile(
        {FileQuestion::Kind::Save, QStringLiteral("Create Patch: Save the Patch As"),
         offeredPatch(edited), QStringLiteral("BPS patches (*.bps);;IPS patches (*.ips)")});
    // Cancelling here makes no patch, but edits written a moment ago stay in the image.
    if (!patch)
        return;
    // The name typed decides the format, not the filter picked in the dialog: "hack.IPS" gives an
    // IPS patch, while "hack.bps", "hack" or any other ending gives BPS.
    const bool ips = QFileInfo(widgets::shownPath(*patch)).suffix().toLower() == "ips";
    const auto made = romtext::MakePatchFile(
        m_control.files(), ips ? patches::PatchFormat::Ips : patches::PatchFormat::Bps, *original,
        edited, *patch);
    if (!made) {
        reportNotWritten(
            QStringLiteral("Cannot create the patch %1.").arg(widgets::shownPath(*patch)),
            describe(made.error(), *original, edited, *patch));
        return;
    }
    m_inform(patchReport(*made, *original, edited, *patch));
}

void Form1::IImageInformation_Click() {
    const std::string image = m_session.imagePath();
    if (image.empty()) {
        m_report(noImageOpen(QStringLiteral("Image Information")));
        return;
    }
    // The digests are worked out from the path alone, so unwritten edits in the boxes do not count
    // in them.
    const auto digests = romtext::ImageDigests(m_control.files(), image);
    if (!digests) {
        // This describe takes the paths of an original, an edited image and a patch. Only one file
        // is involved here, so it goes first and the other two stay empty.
        m_report(QStringLiteral("Cannot name the image %1.\n%2")
                     .arg(widgets::shownPath(image), describe(digests.error(), image, {}, {})));
        return;
    }
    m_inform(digestsText(image, *digests));
}

} // namespace windows

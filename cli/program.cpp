/*
 * Runs the tool's command line: it parses the arguments, carries out the one subcommand they name
 * and gives back the exit status. RunProgram wraps run, which declares the subcommands with CLI11,
 * has the parse fill one CommandLine, and passes its fields to the command that was given. Export,
 * import, show and diff are methods of Commands, while patch, apply, info and table are free
 * functions that get the same two streams and file access in a Console. The methods of Commands
 * send results to the output stream and messages to the error stream, and they return their status
 * instead of throwing for failures they expect. Declaring, parsing and dispatching must stay in
 * that order, because the parse writes through references bound while declaring.
 */
#include "cli/program.h"

#include "cli/commands.h"
#include "cli/field_list.h"
#include "cli/image_crc32.h"
#include "cli/import.h"
#include "cli/sharing.h"

#include "romtext/box_table.h"
#include "romtext/file_toolkit.h"

#include <CLI/CLI.hpp>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace cli {

namespace {

constexpr std::string_view Program = ProgramName;

// Where the commands' words go, and the file access they share.
class Commands {
public:
    Commands(std::ostream &out, std::ostream &err, romtext::FileAccess &files)
        : m_out(out)
        , m_err(err)
        , m_files(files) {}

    // Works from the cheapest check to the final write: format and options first, then the image's
    // rows, its size and CRC32, and the whole list as a string. Output is touched only once that
    // string exists, so a failure before then leaves both standard output and the file named by -o
    // alone.
    int exportList(const std::string &image, const std::optional<std::string> &formatName,
                   const std::optional<std::string> &output, const std::string &language,
                   const std::string &translator) {
        // An explicit --format wins over the extension: with --format json and -o game.po the list
        // is JSON. The extension counts only when --format is absent, and whatever neither settles
        // becomes CSV, as does an export to standard output without --format.
        Format format = Format::Csv;
        if (formatName)
            format = FormatNamed(*formatName).value_or(Format::Csv);
        else if (output)
            format = FormatOfPath(*output).value_or(Format::Csv);
        // Checked before the image is opened, so a wrong combination of options ends with
        // ExitUsage even when the image could not be read. An empty string stands for an option
        // that was not given.
        if (format != Format::Po && (!language.empty() || !translator.empty()))
            return usage("--language and --translator fill in a PO catalogue's header; CSV and "
                         "JSON have no place for them");

        // A failed read has already printed its message, so only the status is left to return
        // here; calling fail as well would report the same problem twice.
        const auto rows = read(image);
        if (!rows)
            return ExitFailed;
        const auto recorded = ImageSizeAndCrc32(m_files, image);
        if (!recorded)
            return fail(Describe(recorded.error()) + '.');
        // Only the last part of the path is recorded: roms/game.sfc becomes game.sfc, so the
        // user's directories stay out of the list. The time is cut down to whole seconds.
        const ExportDetails details{
            std::filesystem::path(image).filename().string(), *recorded, language, translator,
            std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now())};
        const auto list = WriteFieldList(format, *rows, details);
        if (!list)
            return fail("cannot write the field list: " + list.error());
        // The flush comes before the stream is tested, because a buffered write to a full disk or
        // a closed pipe may fail only when the buffer is emptied. Testing first could report
        // success for a list that never arrived.
        if (!output) {
            m_out << *list << std::flush;
            return m_out ? ExitDone : fail("cannot write the field list to the output");
        }
        // The image is refused as -o by the file it is, under whatever name or link -o gives.
        std::vector<romtext::InputFile> inputs;
        if (struct stat status{}; m_files.stat(image.c_str(), &status) == 0)
            inputs.push_back({image, romtext::IdentityOf(status)});
        // Naming the image itself as -o is a mistake in the command line and returns ExitUsage;
        // the other write errors mean that the work failed and return ExitFailed.
        if (const auto written = romtext::WriteNewFile(m_files, *output, *list, inputs); !written) {
            const std::string message = Describe(written.error());
            return written.error().kind == romtext::FileError::Kind::SameFileAsInput
                       ? usage(message)
                       : fail(message);
        }
        return ExitDone;
    }

    // Reads the list first and hands its contents on as a string to either kind of import, since
    // standard input can be read only once. The headered check comes before the two paths part, so
    // it covers a write in place, a new image and a dry run alike.
    int importList(const std::string &image, const std::string &path, bool dryRun,
                   const ImportOptions &options, const std::optional<std::string> &output,
                   bool allowHeadered) {
        // The name used in messages, while path keeps the "-" that ReadListFile is given.
        const std::string file = path == "-" ? std::string(StandardInput) : path;
        const auto contents = ReadListFile(m_files, path);
        if (!contents)
            return fail(Describe(contents.error()));
        // A size comes back only for an image that looks headered, for instance 524,800 bytes,
        // which is 512 KiB and 512 bytes more. With --allow-headered the import goes on in spite
        // of it.
        if (const auto size = HeaderedSize(m_files, image); size && !allowHeadered)
            return fail(HeaderedRefusal(image, *size, HeaderedUse::Import));
        // From here ImportIntoNewImage does the whole job, dry run included, and its status
        // becomes the command's. The session below serves only an import into the image itself.
        if (output)
            return ImportIntoNewImage(Console{m_out, m_err, m_files}, image, file, *contents,
                                      *output, dryRun, options);
        romtext::ASCIIControl control(m_files);
        romtext::EditSession session(control);
        const auto report = ImportFieldList(session, image, file, *contents, dryRun, options);
        if (!report) {
            // A faulty list can have many problems, so each gets a line of its own that starts
            // with the file and line number instead of the program's name. The summary follows as
            // the last line: two problems print three lines.
            if (const auto *problems = std::get_if<std::vector<Problem>>(&report.error())) {
                for (const Problem &problem : *problems)
                    m_err << problem.message() << '\n';
                return fail(Summary(*problems, file, image));
            }
            if (const auto *changed = std::get_if<romtext::ChangedOnDisk>(&report.error()))
                return fail(Describe(*changed));
            // The two other kinds of error have returned by now, so this get expects an
            // ImageError. If the variant gains another alternative, it needs a branch above;
            // otherwise std::get throws std::bad_variant_access, which RunProgram turns into a
            // bare message and ExitFailed.
            return fail(std::get<ImageError>(report.error()).message());
        }
        // An earlier write's journal is mentioned before this import's own results, because it was
        // dealt with before them. Without a journal the text is empty and tell prints nothing.
        tell(Describe(report->journal, image));
        PrintTransliterated(m_err, *report);
        PrintChanges(m_out, *report);
        const std::string fields = Counted(report->changes.size(), "field");
        // The empty case is tested before the dry run, so a dry run that finds no difference says
        // so instead of announcing that 0 fields would change. These closing lines go to the error
        // stream, which leaves the changes alone on the output.
        if (report->changes.empty())
            m_err << Program << ": no field differs from " << file << "; nothing was written to "
                  << image << '\n';
        else if (dryRun)
            m_err << Program << ": dry run: " << fields << " would change in " << image
                  << "; nothing was written\n";
        else
            m_err << Program << ": wrote " << fields << " to " << image << '\n';
        return ExitDone;
    }

    int show(const std::string &image, const std::vector<int> &boxes) {
        const auto rows = read(image);
        if (!rows)
            return ExitFailed;
        m_out << FieldTableText(*rows, boxes) << std::flush;
        return ExitDone;
    }

    // Reads the images one after the other, each through a session of its own, and prints only
    // when both are loaded. If the first fails, the second is not opened.
    int diff(const std::string &before, const std::string &after) {
        const auto old = read(before);
        if (!old)
            return ExitFailed;
        const auto now = read(after);
        if (!now)
            return ExitFailed;
        m_out << DifferenceText(*old, *now) << std::flush;
        return ExitDone;
    }

private:
    // Every field of an image; a failure is reported here.
    std::optional<FieldRows> read(const std::string &image) {
        // The session is built on control and declared after it, so it is destroyed first. Both
        // end with this method, which is why the rows are taken from the session before returning.
        romtext::ASCIIControl control(m_files);
        romtext::EditSession session(control);
        auto loaded = session.Load(image);
        if (!loaded) {
            // The status from fail is dropped because this method returns rows; callers see the
            // empty optional and return ExitFailed themselves. Describe's clause has no full stop,
            // so one is added.
            static_cast<void>(fail(Describe(loaded.error()) + '.'));
            return std::nullopt;
        }
        tell(Describe(*loaded, image));
        return RowsOf(session);
    }

    // Says something the user should know besides the command's own words, when there is any.
    void tell(const std::string &message) {
        if (!message.empty())
            m_err << Program << ": " << message << '\n';
    }

    // Returns the status along with printing the message, so a caller can end with return
    // fail(...). The message comes without the program's name or a line end, as both are added
    // here.
    int fail(const std::string &message) {
        m_err << Program << ": " << message << '\n';
        return ExitFailed;
    }

    // Prints just as fail does; only the status differs, letting a script tell a wrong command
    // line from work that failed.
    int usage(const std::string &message) {
        m_err << Program << ": " << message << '\n';
        return ExitUsage;
    }

    // All three are borrowed from RunProgram's caller and must outlive this object, which lives
    // only inside run.
    std::ostream &m_out;
    std::ostream &m_err;
    romtext::FileAccess &m_files;
};

// The command line's shape, and what it was given.
struct CommandLine {
    // The first positional argument of each command that takes one: also patch's ORIGINAL and
    // diff's IMAGE_A.
    std::string image;
    std::string second; // import's field list, diff's other image, patch's second file, apply's
                        // patch
    std::optional<std::string> format;
    // Unset means standard output for export and a write into IMAGE itself for import; patch and
    // apply require it.
    std::optional<std::string> output;
    // Export's --language only. The option of the same name on import and patch is stored in
    // import.language, so the two must not be mixed up when passing values on.
    std::string language;
    std::string translator;
    bool dryRun = false;
    ImportOptions import;
    bool allowHeadered = false;
    // Stays empty when show is given no BOX, which asks for the whole table.
    std::vector<int> boxes;
};

// The options of how a field list's texts are taken, for import and for a patch made from a list.
void addImportOptions(CLI::App &command, ImportOptions &options,
                      const CLI::Validator &languageCode) {
    // CLI11 keeps references to these fields and fills them during the parse, so options must
    // still exist then.
    command.add_flag("--overwrite", options.overwrite,
                     "Write the list's texts also over fields that changed in IMAGE since the "
                     "list was exported, which are otherwise refused.");
    command.add_flag("--transliterate", options.transliterate,
                     "Write each character the game's code lacks as the likeness suggested for "
                     "it, in a row where every such character has one, and list each one "
                     "written.");
    command
        .add_option("--language", options.language,
                    "The language of the list's texts, as gettext names it (de, pt_BR), whose "
                    "rules the suggestions follow; without it a PO header's Language, else none.")
        ->check(languageCode);
}

// The option that writes into or from an image that looks headered all the same.
CLI::Option *allowHeadered(CLI::App &command, bool &allow, const std::string &what) {
    // The text in what completes the help after the colon, since the harm a header does differs
    // between commands.
    return command.add_flag("--allow-headered", allow,
                            "Go on with an image 512 bytes longer than a whole number of KiB, "
                            "which most likely starts with a copier header: " +
                                what);
}

// A check of an option's value by a test of its text, failing with the words given.
CLI::Validator validator(bool (*holds)(std::string_view), const std::string &name,
                         const std::string &otherwise) {
    // CLI11 takes an empty string from a check as success and any other text as the error to show.
    // The lambda runs during the parse, long after this function has returned, so it holds its own
    // copy of otherwise.
    return {[holds, otherwise](const std::string &value) {
                return holds(value) ? std::string() : otherwise;
            },
            name};
}

int run(std::span<const char *const> arguments, std::ostream &out, std::ostream &err,
        romtext::FileAccess &files) {
    CLI::App app{"Moves the 35 text fields of a game ROM image (.smc, .sfc, .fic) to and from one "
                 "file a translator edits: CSV, a gettext PO catalogue or JSON; makes and applies "
                 "the IPS and BPS patches a translation is shared as, and names a dump by its "
                 "checksums.",
                 std::string(Program)};
    app.set_version_flag("--version", std::string(Program) + " " + VARNOOK_VERSION);
    // Exactly one subcommand is demanded. That lets the subcommands share the fields of one
    // CommandLine without overwriting each other, and lets the dispatch at the end treat diff as
    // the remaining case.
    app.require_subcommand(1);
    app.footer("Exit status: 0 done, 1 the work failed (a bad field list, a bad image), 2 a "
               "usage error.\nRun varnook-text COMMAND --help for a command's options.");
    // Used for real errors only; the texts for --help and --version do not pass through it.
    app.failure_message([](const CLI::App * /*app*/, const CLI::Error &error) {
        return std::string(Program) + ": " + error.what() + "\nRun " + std::string(Program) +
               " --help for the commands and their options.\n";
    });

    // Options below bind to these fields by reference, so the object has to stay in place until
    // the parse is over.
    CommandLine line;
    const CLI::Validator languageCode =
        validator(IsLanguageCode, "LANGUAGE",
                  "a language is two or three lower-case letters, then perhaps _ and a country "
                  "(de, pt_BR)");
    // The app owns its subcommands, so this pointer and those like it are valid as long as app is
    // and are not to be deleted.
    CLI::App *exportCommand = app.add_subcommand(
        "export", "Write every field of IMAGE as a field list, to standard output or -o FILE.");
    exportCommand->add_option("IMAGE", line.image, "The ROM image to read.")->required();
    exportCommand
        ->add_option("--format", line.format,
                     "csv, po or json. Without it, the format -o's extension names (.csv, .po, "
                     ".json), else csv.")
        ->check(CLI::IsMember({"csv", "po", "json"}));
    exportCommand->add_option("-o,--output", line.output,
                              "The file to write, put in place whole or left as it was; "
                              "without it, standard output.");
    exportCommand
        ->add_option("--language", line.language,
                     "PO only: the language the catalogue is translated into, as gettext names "
                     "it (de, pt_BR); without it the header says und, not yet determined.")
        ->check(languageCode);
    exportCommand
        ->add_option("--translator", line.translator,
                     "PO only: the translator, \"Name <email>\", for the header's "
                     "Last-Translator; without it, \"Automatically generated\".")
        ->check(validator(IsTranslatorName, "NAME",
                          "a translator is one line of text, with no control character"));

    CLI::App *importCommand = app.add_subcommand(
        "import", "Write the texts of a field list (CSV, PO or JSON, told apart by its contents) "
                  "into IMAGE: only the fields whose bytes its new texts change, and nothing at "
                  "all when any entry is wrong or would overwrite a field changed since the "
                  "export.");
    importCommand->add_option("IMAGE", line.image, "The ROM image to write into.")->required();
    importCommand->add_option("FILE", line.second, "The field list; - for standard input.")
        ->required();
    importCommand->add_flag("--dry-run", line.dryRun,
                            "Check everything and print the fields that would change, old and "
                            "new text; write nothing.");
    addImportOptions(*importCommand, line.import, languageCode);
    importCommand->add_option("-o,--output", line.output,
                              "Write into a new image NEW instead: a copy of IMAGE with the "
                              "changes, put in place whole or not at all; IMAGE stays as it was.");
    allowHeadered(*importCommand, line.allowHeadered,
                  "its fields are written at their positions from the file's first byte, 512 "
                  "bytes before the game's texts.");

    CLI::App *showCommand =
        app.add_subcommand("show", "Print the fields of IMAGE as a table: every box, or those "
                                   "named.");
    showCommand->add_option("IMAGE", line.image, "The ROM image to read.")->required();
    // BOX is not marked as required, so leaving it out is accepted. The range is checked for each
    // number given: with 35 fields, 0 and 36 are both refused as usage errors.
    showCommand
        ->add_option("BOX", line.boxes,
                     "A box number, 1 to " + std::to_string(romtext::FieldCount) + ".")
        ->check(CLI::Range(1, static_cast<int>(romtext::FieldCount)));

    CLI::App *diffCommand = app.add_subcommand(
        "diff", "Print the fields whose bytes differ between two images: their texts, and their "
                "bytes in hex where the texts are the same.");
    diffCommand->add_option("IMAGE_A", line.image, "The image before, the original say.")
        ->required();
    diffCommand->add_option("IMAGE_B", line.second, "The image after, the patched one say.")
        ->required();

    CLI::App *patchCommand = app.add_subcommand(
        "patch", "Write the IPS or BPS patch that turns ORIGINAL into EDITED: every byte that "
                 "differs. Given a field list (CSV, PO or JSON) instead of EDITED, the patch that "
                 "importing it into ORIGINAL would make, with every check of import and no image "
                 "written.");
    patchCommand->add_option("ORIGINAL", line.image, "The clean image the patch applies to.")
        ->required();
    patchCommand
        ->add_option(
            "EDITED", line.second,
            "The edited image, or a field list: - (standard input) or a name ending in "
            ".csv, .po or .json is a list, one ending in .smc, .sfc or .fic an image, "
            "and any other file is a list when it is not empty and holds no byte 0x00 in its "
            "first 64 KiB.")
        ->required();
    patchCommand
        ->add_option("-o,--output", line.output,
                     "The patch to write, put in place whole or left as it was.")
        ->required();
    // Stored in the same field as export's --format but with its own set of names. It reaches
    // MakePatch still unset when the option is absent, so the choice by extension can be made
    // there.
    patchCommand
        ->add_option("--format", line.format,
                     "bps or ips. Without it, the format OUT's extension names (.bps, .ips), "
                     "else bps.")
        ->check(CLI::IsMember({"bps", "ips"}));
    addImportOptions(*patchCommand, line.import, languageCode);
    allowHeadered(*patchCommand, line.allowHeadered,
                  "a field list's texts go at the fields' positions from the file's first byte, "
                  "512 bytes before the game's texts.");

    CLI::App *applyCommand = app.add_subcommand(
        "apply", "Apply an IPS or BPS patch to IMAGE into a new file NEW, never into IMAGE: a BPS "
                 "patch is checked first (its own CRC32, the image's, the result's); IPS carries "
                 "no checks.");
    applyCommand->add_option("IMAGE", line.image, "The image to apply the patch to.")->required();
    applyCommand->add_option("PATCH", line.second, "The patch, .ips or .bps.")->required();
    applyCommand
        ->add_option("-o,--output", line.output,
                     "The new image to write, put in place whole or not at all.")
        ->required();
    allowHeadered(*applyCommand, line.allowHeadered,
                  "a patch made for the image without its header puts every change 512 bytes "
                  "early.");

    CLI::App *infoCommand = app.add_subcommand(
        "info", "Print the size, CRC32, MD5, SHA-1 and SHA-256 of IMAGE, one to a line, and for "
                "an image that looks headered also those without its first 512 bytes.");
    infoCommand->add_option("IMAGE", line.image, "The ROM image to name.")->required();

    CLI::App *tableCommand = app.add_subcommand(
        "table", "Print the game's character code as a table file for hex editors: HH=c, one "
                 "character a line.");

    try {
        // The first element must be the program's name, as in argv, because CLI11 skips it and
        // starts with the second.
        app.parse(static_cast<int>(arguments.size()), arguments.data());
    } catch (const CLI::ParseError &error) {
        // Requests for --help and --version also arrive as a ParseError, with code 0, and are
        // printed to out. CLI11's other codes, such as 106 for a missing required argument, are
        // folded into ExitUsage so that the statuses match the footer.
        const int status = app.exit(error, out, err);
        return status == 0 ? ExitDone : ExitUsage;
    }

    Commands commands(out, err, files);
    const Console console{out, err, files};
    if (exportCommand->parsed())
        return commands.exportList(line.image, line.format, line.output, line.language,
                                   line.translator);
    if (importCommand->parsed())
        return commands.importList(line.image, line.second, line.dryRun, line.import, line.output,
                                   line.allowHeadered);
    if (showCommand->parsed())
        return commands.show(line.image, line.boxes);
    // The parse has already insisted on -o for patch and apply, so output holds a value here and
    // value_or only unwraps it.
    if (patchCommand->parsed())
        return MakePatch(console, PatchRequest{line.image, line.second, line.output.value_or(""),
                                               line.format, line.allowHeadered, line.import});
    if (applyCommand->parsed())
        return ApplyPatch(console, line.image, line.second, line.output.value_or(""),
                          line.allowHeadered);
    if (infoCommand->parsed())
        return ShowDigests(console, line.image);
    if (tableCommand->parsed())
        return PrintCodeTable(console);
    // Reached only for diff, since one subcommand is certain and the other seven have returned
    // above. A new command needs its own test before this line, or it would run as a diff.
    return commands.diff(line.image, line.second);
}

} // namespace

// The last stop for exceptions derived from std::exception, such as std::bad_alloc, or CLI11's
// complaints about a badly declared option, which arise before the inner try in run. They become
// one message and ExitFailed; a thrown object of another type passes through to the caller.
int RunProgram(std::span<const char *const> arguments, std::ostream &out, std::ostream &err,
               romtext::FileAccess &files) {
    try {
        return run(arguments, out, err, files);
    } catch (const std::exception &error) {
        err << Program << ": " << error.what() << '\n';
        return ExitFailed;
    }
}

} // namespace cli

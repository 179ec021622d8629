// The command line of ktbl: every command form with its --help, parsed with CLI11; bad usage exits with 2.
#include "appframe/vtapp/boxes.h"
#include "tools/ktbl/commands.h"
#include "tools/ktbl/text_encoding.h"

#include <CLI/CLI.hpp>

namespace ktbltool {
namespace {

// The engine's and the viewer's message boxes, as lines on the error stream; a question is answered as the
// native built-in presenter does (Cancel, No or OK), so nothing ever waits for a user.
class ConsoleBoxes : public BoxPresenter {
  public:
    // The stream is kept by reference and must outlive the presenter; in RunKtbl it is the
    // caller's error stream.
    explicit ConsoleBoxes(std::ostream &err) : err(err) {}
    int Present(WindowHandle, const char *text, const char *, unsigned type) override {
        err << "ktbl: " << (text ? text : "") << "\n";
        err.flush();
        // The low four bits say which buttons the box has. The other bits are masked off, since a
        // type such as 0x24 must compare as 4.
        unsigned buttons = type & 0xF;
        // Button sets with a Cancel button are matched first, so YesNoCancel is answered with
        // Cancel and only plain YesNo with No.
        if (buttons == box::OkCancel || buttons == box::YesNoCancel || buttons == box::RetryCancel)
            return box::IdCancel;
        return buttons == box::YesNo ? box::IdNo : box::IdOk;
    }

  private:
    std::ostream &err;
};

// Installs a presenter for as long as the object lives and puts the earlier one back on every way
// out of the block, an exception included.
class BoxScope {
  public:
    explicit BoxScope(BoxPresenter *presenter) : previous(SetBoxPresenter(presenter)) {}
    ~BoxScope() { SetBoxPresenter(previous); }
    // A copy would restore the previous presenter a second time, perhaps while another one is
    // installed, so copying is ruled out.
    BoxScope(const BoxScope &) = delete;
    BoxScope &operator=(const BoxScope &) = delete;

  private:
    BoxPresenter *previous;
};

// --short-rows takes one form.
std::string ShortRowsForm(std::string value) {
    // CLI11 runs this on the option's raw text. The exception is one of its parse errors, so a
    // wrong form ends in RunKtbl's catch block as bad usage.
    if (value != "empty")
        throw CLI::ValidationError("--short-rows", "the only form is --short-rows empty");
    // The option is bound to a bool, and CLI11 converts the transformed text: "empty" becomes "1",
    // which it reads as true.
    return "1";
}

// An empty text for an encoding name ktbl knows, else what is wrong.
std::string EncodingCheck(const std::string &name) {
    Encoding encoding;
    // Only the success of the lookup counts here; the encoding found is dropped, and the options
    // keep the name as text. CLI11 takes an empty result as valid and any other text as the error
    // message.
    if (EncodingByName(name, &encoding))
        return std::string();
    return "unknown encoding \"" + name + "\": use utf-8, windows-1252 or bytes";
}

} // namespace

// Works in three stages: the commands and options are declared, the parse fills the local
// variables bound to them, and the first command found parsed is run. CLI11 holds references to
// those variables, so they must be declared before the parse and stay alive through it.
int RunKtbl(int argc, const char *const *argv, std::ostream &out, std::ostream &err) {
    CLI::App app{"ktbl: tables, their indexes and constellations from the command line", "ktbl"};
    // Exactly one command is needed; none, or a second one, fails the parse.
    app.require_subcommand(1);
    app.fallthrough(false);

    // Shared by several commands. That works because a single command is parsed in each run, so
    // nothing else writes to them.
    std::string file, other;
    bool json = false, force = false;
    std::vector<std::string> fields, indexes;
    DumpOptions dump;

    CLI::App *info = app.add_subcommand("info", "The table's structure, counts and index file");
    info->add_option("FILE", file, "Table file")->required();
    info->add_flag("--json", json, "One JSON object");

    CLI::App *dumpCommand = app.add_subcommand("dump", "Records as CSV, in physical or index order");
    dumpCommand->add_option("FILE", dump.file, "Table file")->required();
    // The option is kept in a variable because --from and --to name it as a requirement: their
    // values are searched for in an index, and physical order has none.
    CLI::Option *indexOption = dumpCommand->add_option("--index", dump.index, "In this index's order (its id or name)")
                                   ->type_name("ID-OR-NAME");
    dumpCommand->add_option("--from", dump.from, "Only records whose first key field is not below VALUE")
        ->type_name("VALUE")
        ->needs(indexOption);
    dumpCommand->add_option("--to", dump.to, "Only records whose first key field is not above VALUE")
        ->type_name("VALUE")
        ->needs(indexOption);
    dumpCommand->add_option("--limit", dump.limit, "At most N records")->type_name("N");
    dumpCommand->add_flag("--engine-text", dump.engineText,
                          "Values in the engine's text form (reals with six decimals, \"%f\") instead of the "
                          "shortest text that reads back to the stored value");

    CLI::App *create = app.add_subcommand("create", "A new table, with its index file when indexes are given");
    create->add_option("FILE", file, "Table file")->required();
    // Each --field takes one SPEC and is repeated for more fields. Without the ban on extra
    // arguments, a word after it, such as the table file, could be taken as another field.
    create
        ->add_option("--field", fields,
                     "A field NAME:TYPE[:LENGTH][:ID]; TYPE is text, number, integer, unsigned, "
                     "boolean or binary")
        ->required()
        ->type_name("SPEC")
        ->allow_extra_args(false);
    create->add_option("--index", indexes, "An index NAME:FIELD[+FIELD...][:unique][:descending][:nocase]")
        ->type_name("SPEC")
        ->allow_extra_args(false);
    create->add_flag("--force", force, "Replace an existing file");

    CLI::App *import =
        app.add_subcommand("import", "Append the rows of a CSV file (header row: field names), all of them or none");
    import->footer(
        "Every row is checked before the first is stored: a value its field cannot hold exactly (not a number, out "
        "of range, a fraction in an integer field, a text longer than its field, an empty number) stops "
        "the import with the file, line, field and value, and nothing is stored. A UTF-8 byte order mark at the "
        "start is skipped. Reals are read as written, to the nearest value of their field (4 bytes: about 7 "
        "digits); inf, -inf, nan and -nan are taken. A text field stores the bytes it is given (the Windows "
        "program shows them in the system's ANSI code page, Windows-1252 on Western systems).");
    ImportOptions importOptions;
    import->add_option("FILE", file, "Table file")->required();
    import->add_option("CSV-FILE", other, "CSV file")->required();
    import
        ->add_option("--empty", importOptions.empty,
                     "Store VALUE for an empty number (default: refuse; an empty text is empty, an empty boolean the "
                     "field's default)")
        ->type_name("VALUE");
    import->add_flag(
        "--truncate", importOptions.truncate,
        "Cut texts longer than their field to its length (between characters when the stored texts are UTF-8)");
    import->add_flag("--lenient", importOptions.lenient,
                     "The engine's own conversions: texts cut, integers saturated or stopped at the first "
                     "non-digit (12abc stores 12), an empty number 0, without a word");
    import
        ->add_option("--short-rows", importOptions.shortRowsEmpty,
                     "empty: a row with fewer values than the header takes the missing ones as empty")
        ->type_name("empty")
        ->transform(ShortRowsForm);
    import
        ->add_option("--columns", importOptions.columns,
                     "Only these columns of the header (comma-separated names), each into the field of its name")
        ->delimiter(',')
        ->type_name("A,B,...");
    import
        ->add_option("--encoding", importOptions.encoding,
                     "The CSV's text encoding: utf-8 or windows-1252 (texts with invalid bytes are refused), or "
                     "bytes (default: unchecked)")
        ->type_name("ENC");
    import
        ->add_option("--table-encoding", importOptions.tableEncoding,
                     "Store texts converted to ENC (utf-8 or windows-1252; default: as the CSV has them)")
        ->type_name("ENC");
    // The check runs on names given on the command line, so the defaults ("bytes", and the empty
    // table encoding) do not pass through it. The empty description adds nothing to the option's
    // help.
    for (const char *name : {"--encoding", "--table-encoding"})
        import->get_option(name)->check(EncodingCheck, "");
    import->add_flag("--dry-run", importOptions.dryRun, "Check every row and report every problem; store nothing");

    CLI::App *check = app.add_subcommand("check", "Check the table and every index against its records");
    check->add_option("FILE", file, "Table file")->required();

    CLI::App *rebuild = app.add_subcommand("rebuild", "Rebuild every index (rewrites the index file)");
    rebuild->add_option("FILE", file, "Table file")->required();
    CLI::App *repair =
        app.add_subcommand("repair", "Keep the first record of each key of a unique index, remove the others, rebuild");
    repair->add_option("FILE", file, "Table file")->required();

    CLI::App *stars = app.add_subcommand("stars", "Constellations to and from XYZ text");
    // "stars" does nothing alone: export or import must follow it, and those two are what the
    // dispatch below tests.
    stars->require_subcommand(1);
    CLI::App *starsExport = stars->add_subcommand("export", "A constellation's stars as XYZ lines");
    starsExport->add_option("FILE.Skyglass-KTBL", file, "Constellation file")->required();
    // Not required: when it is left out, `other` stays empty and StarsExport receives an empty
    // output name.
    starsExport->add_option("OUT.xyz", other, "XYZ file (default: standard output)");
    bool engineText = false;
    starsExport->add_flag("--engine-text", engineText,
                          "Coordinates in the engine's text form (six decimals) instead of the shortest exact text");
    CLI::App *starsImport = stars->add_subcommand("import", "A constellation from XYZ lines");
    // Positional arguments are filled in the order they are declared, so here the XYZ file comes
    // first and the constellation second, the reverse of export.
    starsImport->add_option("IN.xyz", other, "XYZ file")->required();
    starsImport->add_option("FILE.Skyglass-KTBL", file, "Constellation file (replaced)")->required();

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError &e) {
        // Help also arrives as an exception, with code 0 and its text on `out`. CLI11's own codes
        // for errors, such as 105 for a failed validation, are all folded into kExitUsage.
        int rc = app.exit(e, out, err);
        return rc == 0 ? kExitOk : kExitUsage;
    }
    // Presence is recorded apart from the value, because an empty text or a zero can be meant:
    // --limit 0 writes no records, while no --limit writes them all.
    dump.hasFrom = dumpCommand->count("--from") > 0;
    dump.hasTo = dumpCommand->count("--to") > 0;
    dump.hasLimit = dumpCommand->count("--limit") > 0;
    importOptions.hasEmpty = import->count("--empty") > 0;

    ConsoleBoxes boxes(err);
    // Declared after `boxes`, so it is destroyed first and the presenter is taken out before the
    // object it points to goes away.
    BoxScope scope(&boxes);
    Console io{out, err};
    if (*info)
        return Info(io, file, json);
    if (*dumpCommand)
        return Dump(io, dump);
    if (*create)
        return Create(io, file, fields, indexes, force);
    if (*import)
        return Import(io, file, other, importOptions);
    if (*check)
        return Check(io, file);
    if (*rebuild)
        return Rebuild(io, file);
    if (*repair)
        return Repair(io, file);
    if (*starsExport)
        return StarsExport(io, file, other, engineText);
    if (*starsImport)
        return StarsImport(io, other, file);
    // The parse already insists on a command, so this is only a fallback for a command declared
    // above but not dispatched here.
    return kExitUsage;
}

} // namespace ktbltool

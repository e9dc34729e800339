/*
 * Registers three small tools as subcommands: hexdec, float and cipher. Each one parses into an
 * options object held by a shared_ptr, and its callback stores the run's result in ctx.exitCode.
 * Positional words are first joined into one text with single spaces. The exit code is 0 on
 * success and 1 for invalid input or a failed load. cipher also returns 2 when its table options
 * conflict or are missing.
 */
#include "cli/Commands.h"
#include "cli/OptionChecks.h"

#include "base/FileError.h"
#include "base/HexText.h"
#include "tools/BytesToFloat.h"
#include "tools/Cipher.h"
#include "tools/HexDecTranslator.h"

#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace lumo::cli {

namespace {

// Words given without quotes arrive one per argument; they are read as one text.
std::string joined(const std::vector<std::string>& words)
{
    // For example {"41","20","00","00"} gives "41 20 00 00". No words give an empty text, and a
    // leading empty word adds no separator, so {"", "a"} gives "a".
    std::string out;
    for (const auto& w : words) {
        if (!out.empty())
            out.push_back(' ');
        out += w;
    }
    return out;
}

struct HexDecOptions {
    bool hex = false;
    bool dec = false;
    bool text = false;
    std::vector<std::string> words;
};

int runHexDec(const HexDecOptions& o)
{
    tools::HexDecTranslator translator;
    // Hex is tried first, then dec, else text. The option group requires one flag, so the text
    // branch means --text.
    const tools::TranslatorField field = o.hex   ? tools::TranslatorField::Hex
                                         : o.dec ? tools::TranslatorField::Dec
                                                 : tools::TranslatorField::Text;
    const bool valid = translator.type(field, joined(o.words));
    // All three fields are printed even when the input was invalid; only the exit code reports
    // that.
    std::cout << "Hex: " << tools::escapedBytes(translator.field(tools::TranslatorField::Hex)) << '\n'
              << "Dec: " << tools::escapedBytes(translator.field(tools::TranslatorField::Dec)) << '\n'
              << "Text: " << tools::escapedBytes(translator.field(tools::TranslatorField::Text)) << '\n';
    return valid ? 0 : 1;
}

int runFloat(const std::vector<std::string>& words)
{
    const tools::FloatReading r = tools::readSelectionAsFloat(joined(words));
    // A non-empty error marks the selection as unreadable; nothing goes to stdout then.
    if (!r.error.empty()) {
        std::cerr << r.error << '\n';
        return 1;
    }
    std::cout << "Normální = " << r.normal << '\n' << "Převrácený = " << r.reversed << '\n';
    return 0;
}

struct CipherOptions {
    bool encrypt = false;
    bool decrypt = false;
    std::string key;
    std::string tableFile;
    bool zeroTable = false;
    int passes = tools::kDefaultPasses;
    std::vector<std::string> words;
};

int runCipher(const CipherOptions& o)
{
    // The all-zero table only when asked for: its output can pass for encrypted data.
    if (o.tableFile.empty() == !o.zeroTable) {
        std::cerr << "lumo-cli cipher: "
                  << (o.zeroTable ? "--table and --zero-table exclude each other"
                                  : "no code table: --table FILE, or --zero-table for the all-zero table")
                  << " (lumo-cli cipher --help)\n";
        return 2;
    }
    // Value-initialised to all zeros, which is the table used under --zero-table.
    tools::CodeTable table{};
    if (!o.tableFile.empty()) {
        try {
            // A failed load surfaces as base::FileError, whose message is printed before exit 1.
            table = tools::loadCodeTable(o.tableFile);
        } catch (const base::FileError& e) {
            std::cerr << e.what() << '\n';
            return 1;
        }
    }
    const tools::CipherOutcome r =
        tools::runCipherTool(o.key, joined(o.words),
                             o.encrypt ? tools::CipherDirection::Encrypt : tools::CipherDirection::Decrypt, o.passes,
                             table);
    if (!r.error.empty()) {
        std::cerr << r.error << '\n';
        return 1;
    }
    std::string line;
    // Each byte is written as two hex digits, with a single space between bytes, on one line.
    for (std::uint8_t b : r.bytes) {
        if (!line.empty())
            line.push_back(' ');
        base::appendHex2(line, b);
    }
    std::cout << line << '\n';
    return 0;
}

} // namespace

void registerToolCommands(CLI::App& app, CliContext& ctx)
{
    auto hexdec = std::make_shared<HexDecOptions>();
    CLI::App* cmd = app.add_subcommand(
        "hexdec", "type TEXT into one field of the hex/dec translator and print its three fields (exit 1: invalid)");
    CLI::Option_group* field = cmd->add_option_group("field", "the field typed into");
    field->add_flag("--hex", hexdec->hex, "the hex field: pairs, or space-separated groups of up to 16 digits");
    field->add_flag("--dec", hexdec->dec, "the decimal field: space-separated unsigned 64-bit numbers");
    field->add_flag("--text", hexdec->text, "the text field (its UTF-8 bytes)");
    // Exactly one of --hex, --dec and --text must be given.
    field->require_option(1);
    // Optional: without words the empty text is typed into the chosen field.
    cmd->add_option("text", hexdec->words, "the text typed; several arguments are joined by spaces");
    cmd->callback([hexdec, &ctx] { ctx.exitCode = runHexDec(*hexdec); });

    auto selection = std::make_shared<std::vector<std::string>>();
    cmd = app.add_subcommand("float",
                             "read four hex bytes (\"41 20 00 00\") as a single-precision float, first byte least "
                             "significant and most significant");
    cmd->add_option("selection", *selection, "the bytes, as selected in the log; several arguments are joined")
        ->required();
    cmd->callback([selection, &ctx] { ctx.exitCode = runFloat(*selection); });

    auto cipher = std::make_shared<CipherOptions>();
    cmd = app.add_subcommand("cipher", "encrypt or decrypt hex data with the byte cipher; prints the result as hex");
    CLI::Option_group* direction = cmd->add_option_group("direction");
    direction->add_flag("--encrypt", cipher->encrypt, "encrypt");
    direction->add_flag("--decrypt", cipher->decrypt, "decrypt");
    // Exactly one of --encrypt and --decrypt must be given.
    direction->require_option(1);
    cmd->add_option("--key", cipher->key, "eight hex bytes (\"00 11 22 33 44 55 66 77\")")->required();
    cmd->add_option("--table", cipher->tableFile, "*.CodeTable file, its first 256 bytes");
    cmd->add_flag("--zero-table", cipher->zeroTable,
                  "the all-zero table, as the tester's cipher window has before a table is loaded");
    // Required and range-checked, so the value parsed from the command line always replaces the
    // field's initial value.
    cmd->add_option("--passes", cipher->passes,
                    "number of passes (" + std::to_string(tools::kMinPasses) + " to " +
                        std::to_string(tools::kMaxPasses) + ")")
        ->required()
        ->check(WholeNumberInRange(tools::kMinPasses, tools::kMaxPasses, "passes"));
    // Optional: without data the empty text goes to the cipher, which decides whether that is an
    // error.
    cmd->add_option("data", cipher->words, "hex pairs; several arguments are joined");
    cmd->callback([cipher, &ctx] { ctx.exitCode = runCipher(*cipher); });
}

} // namespace lumo::cli

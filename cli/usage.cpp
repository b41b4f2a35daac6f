#include "cli/usage.h"

#include <sstream>

#include "torquel_version.h"

namespace {

struct Entry {
    const char* term;
    const char* text;
};

const char* const kSynopsis[] = {
    "render IN OUT [options]",
    "render IN... -o DIR [--format EXT] [options]",
    "presets [--reg FILE]",
    "--help | --version",
};

const Entry kCommands[] = {
    {"render",
     "applies the torsion texture to IN and writes OUT in the format its extension names, with the "
     "same pixels as the filter plug-in's final render. Greyscale is rendered as RGB; an alpha "
     "channel is kept. A 16-bit picture written as PNG or TIFF is rendered as the 8-bit picture it "
     "rounds to and written at 16 bits, every sample the effect leaves keeping its own value. With -o DIR, every IN (a picture, or a folder of pictures) is rendered into "
     "DIR under its own name; a picture that fails is reported and the others are still rendered."},
    {"presets",
     "lists the built-in presets and their values; with --reg FILE, the presets of a registry script "
     "exported by the plug-in's save dialog, marking those that are not valid."},
};

const Entry kRenderOptions[] = {
    {"--preset NAME",
     "start from a built-in preset, e.g. \"Torsion Field\" (case, blanks, '_' and '-' do not matter); "
     "otherwise a user preset of $XDG_CONFIG_HOME/torquel/presets.reg (~/.config/torquel/presets.reg), "
     "where the GIMP plug-in saves them; with --reg, from the script's preset of that name"},
    {"--reg FILE", "take --preset from a registry script the plug-in's save dialog exported"},
    {"--set NAME=VALUE,...",
     "set parameters by their dialog names, after the preset: Sharpness, Line Width, Turbulence, "
     "Angle, Radius, Brightness, Saturation, Mix: 0..100; Mode: 0 or 2"},
    {"--mask MASK", "a grey picture of the same size: 255 applies the effect fully, 0 keeps the source"},
    {"-o, --output-dir DIR", "render a batch into DIR (made if missing)"},
    {"--format EXT", "with -o: write EXT files (jpg, png, ...) instead of each input's own format"},
    {"--quality N", "JPEG and WebP quality, 1..100 (default 90)"},
    {"--compression N", "PNG compression level, 0..9 (default: fast)"},
    {"--to-srgb",
     "convert a picture with a colour profile to sRGB before rendering and tag the output sRGB; by "
     "default the stored values are rendered and the output keeps the picture's own profile"},
    {"--8-bit",
     "write 8 bits per channel also from a 16-bit picture (its high bytes rendered); by default a 16-bit "
     "picture written as PNG or TIFF stays 16-bit"},
    {"-q, --quiet", "no progress bar"},
};

const Entry kGeneralOptions[] = {
    {"-h, --help", "print the usage and the image formats, and exit"},
    {"-V, --version", "print the version and exit"},
};

const char kDefaults[] = "Without --preset and --set the \"Reset All Settings\" values are used.";

const Entry kExitStatus[] = {
    {"0", "every picture was rendered and written"},
    {"1", "the command could not be carried out, or a picture of a batch failed"},
    {"2", "the command line is wrong"},
    {"130, 143", "as the shell counts a program ended by Ctrl-C or SIGTERM: the outputs finished until then "
                 "stay, the one being written is removed"},
};

// Here the term is a whole command line and the text leads up to it: the manual page prints the
// text first and adds a colon, so a text has no closing punctuation.
const Entry kExamples[] = {
    {"torquel render photo.jpg out.png --preset \"Torsion Field\"", "one picture with a built-in preset"},
    {"torquel render photo.png out.jpg --set \"Line Width=20,Mix=80\" --mask mask.png",
     "the default settings with two changed, through a selection mask"},
    {"torquel render shoot/ -o rendered/ --format jpg --preset Braided", "every picture of a folder"},
    {"torquel render photo.jpg out.png --reg presets.reg --preset \"My Look\"",
     "a preset saved in the plug-in's dialog and exported"},
};

const Entry kFiles[] = {
    {"OUT.tmpPID-N", "each output is written under such a name beside OUT and renamed into place, so a "
                     "failed or stopped run never leaves a partial file"},
    {"*.reg", "registry scripts exported by the plug-in's save dialog, read with --reg"},
    {"/usr/share/bash-completion/completions/torquel",
     "completion of commands, options, preset and parameter names for bash (installed under the same prefix "
     "as torquel)"},
    {"~/.config/torquel/presets.reg",
     "the user presets shared with the GIMP plug-in ($XDG_CONFIG_HOME/torquel/presets.reg when that is set), "
     "a registry script of the same form; --preset finds them when no built-in preset has the name, and "
     "torquel presets lists them"},
};

// Words of text on lines of at most `width` characters, each line but the
// first indented by `indent`.
std::string Wrap(const std::string& text, size_t indent, size_t width) {
    std::istringstream words(text);
    std::string word, out, line;
    while (words >> word) {
        // The first line counts the indent too, because the caller has already put the term there.
        // With indent 24 and width 79 a line holds 55 characters. A longer word is not split, and
        // the test for an empty line keeps a blank line from being put before it.
        if (!line.empty() && indent + line.size() + 1 + word.size() > width) {
            out += line + "\n" + std::string(indent, ' ');
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
    }
    return out + line;
}

// Pads a term so that at least two blanks part it from its text: with width 22 the 20 characters
// of "-o, --output-dir DIR" get 2 blanks, while a term of 21 would stand alone with the text on
// the next line.
std::string Column(const std::string& term, size_t width) {
    return term.size() + 1 < width ? term + std::string(width - term.size(), ' ')
                                   : term + "\n" + std::string(width, ' ');
}

std::string BuildUsage() {
    std::string text;
    for (const char* s : kSynopsis) text += std::string(text.empty() ? "Usage: " : "       ") + "torquel " + s + "\n";
    text += "\n";
    for (const Entry& e : kCommands) text += Column(e.term, 9) + Wrap(e.text, 9, 79) + "\n";
    text += "\nOptions of render:\n";
    // The text starts at column 24, two leading blanks plus the 22 of the term column, and Wrap
    // needs that sum to break and indent the lines.
    for (const Entry& e : kRenderOptions) text += "  " + Column(e.term, 22) + Wrap(e.text, 24, 79) + "\n";
    text += "\n" + Wrap(kDefaults, 0, 79) + "\n";
    text += "\nGeneral options:\n";
    for (const Entry& e : kGeneralOptions) text += "  " + Column(e.term, 22) + Wrap(e.text, 24, 79) + "\n";
    return text;
}

// Text for roff: backslashes and hyphens escaped, no line starting with a
// control character.
std::string Roff(const std::string& text) {
    std::string out;
    for (char c : text) {
        // Roff may set a bare hyphen as a typographic one, which a shell would not take for an
        // option dash when copied; the escaped form stays a minus.
        if (c == '\\') out += "\\e";
        else if (c == '-') out += "\\-";
        else out += c;
    }
    // The \& has no width and does not show. Only the start of the string is checked, so a table
    // text must hold no newline.
    if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
    return out;
}

// "-o, --output-dir DIR" gives "-o" and "--output-dir".
void AddOptionNames(const Entry& entry, std::vector<std::string>& names) {
    std::istringstream words(entry.term);
    std::string word;
    // True at the start and after a word that ended in a comma. In "-o, --output-dir DIR" the
    // second name still counts, but DIR follows a word without a comma and is passed over.
    bool takeNext = true;
    while (words >> word) {
        const bool more = word.back() == ',';
        if (more) word.pop_back();
        if (takeNext && word[0] == '-') names.push_back(word);
        takeNext = more;
    }
}

}  // namespace

const std::string& VersionText() {
    static const std::string text = "torquel " TORQUEL_VERSION_TEXT;
    return text;
}

// Written out by hand, since "help" has no row in kCommands; a command added to that table has to
// be added here too.
std::vector<std::string> CommandNames() { return {"render", "presets", "help"}; }

std::vector<std::string> RenderOptionNames() {
    std::vector<std::string> names;
    for (const Entry& e : kRenderOptions) AddOptionNames(e, names);
    return names;
}

std::vector<std::string> GeneralOptionNames() {
    std::vector<std::string> names;
    for (const Entry& e : kGeneralOptions) AddOptionNames(e, names);
    return names;
}

const std::string& UsageText() {
    static const std::string text = BuildUsage();
    return text;
}

std::string ManualPage() {
    std::string m = ".TH TORQUEL 1 \"\" \"Torquel " TORQUEL_VERSION_TEXT "\" \"User Commands\"\n";
    m += ".SH NAME\ntorquel \\- apply the torsion texture filter to image files\n";
    m += ".SH SYNOPSIS\n";
    for (const char* s : kSynopsis) m += ".B torquel\n" + Roff(s) + "\n.br\n";
    m += ".SH DESCRIPTION\n";
    m += "The torsion texture turns a picture into twisted fibres, braids and spikelets whose strokes "
         "follow the picture's own lines and whose hue follows its colours.\n"
         ".B torquel\n"
         "renders it with the same pixels as the filter plug-in's final render.\n";
    // After .TP the next input line becomes the tag and what follows its indented body, so a term
    // must stay on one line. It is also an argument of .B, where a double quote would be read as
    // quoting.
    for (const Entry& e : kCommands) m += ".TP\n.B " + Roff(e.term) + "\n" + Roff(e.text) + "\n";
    m += ".SH OPTIONS\n";
    for (const Entry& e : kRenderOptions) m += ".TP\n.B " + Roff(e.term) + "\n" + Roff(e.text) + "\n";
    m += ".PP\n" + Roff(kDefaults) + "\n";
    for (const Entry& e : kGeneralOptions) m += ".TP\n.B " + Roff(e.term) + "\n" + Roff(e.text) + "\n";
    m += ".SH EXIT STATUS\n";
    for (const Entry& e : kExitStatus) m += ".TP\n.B " + Roff(e.term) + "\n" + Roff(e.text) + "\n";
    m += ".SH EXAMPLES\n";
    // Between .EX and .EE roff does not fill lines, so the command keeps its own form.
    for (const Entry& e : kExamples) m += ".PP\n" + Roff(e.text) + ":\n.PP\n.RS\n.EX\n" + Roff(e.term) + "\n.EE\n.RE\n";
    m += ".SH FILES\n";
    for (const Entry& e : kFiles) m += ".TP\n.I " + Roff(e.term) + "\n" + Roff(e.text) + "\n";
    return m;
}

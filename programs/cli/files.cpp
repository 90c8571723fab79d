// Reading an input whole and writing an output whole.
#include "cli/files.hpp"

#include "platform/platform.hpp"

namespace cli {

Whole read_whole(const std::string& name, std::size_t limit) {
    Whole file;
    const auto opened = name == "-" ? platform::standard_input() : platform::open_read(name.c_str());
    if (!opened.ok()) {
        file.error = std::string("cannot open: ") + platform::error_text(opened.error);
        return file;
    }
    std::size_t got = 0;
    for (;;) {
        file.bytes.resize(got + 65536);
        const auto read = platform::read(opened.value, file.bytes.data() + got, 65536);
        got += read.value;
        if (!read.ok()) {
            file.error = std::string("cannot read: ") + platform::error_text(read.error);
            break;
        }
        if (read.value < 65536) break;
        if (got > limit) {
            file.error = "larger than " + std::to_string(limit) + " bytes";
            break;
        }
    }
    if (name != "-") (void)platform::close(opened.value);
    file.bytes.resize(file.error.empty() ? got : 0);
    return file;
}

std::string write_whole(const std::string& name, const std::vector<std::uint8_t>& bytes, const std::string& input) {
    const bool standard = name == "-";
    if (!standard && input != "-") {
        const auto in = platform::open_read(input.c_str());
        if (in.ok()) {
            const auto identity = platform::identity(in.value);
            (void)platform::close(in.value);
            if (identity.ok()) {
                const auto same = platform::names_file(name.c_str(), identity.value);
                if (!same.ok()) return std::string("cannot examine: ") + platform::error_text(same.error);
                if (same.value) return "is the input file";
            }
        }
    }
    const auto created = standard ? platform::standard_output() : platform::create_write(name.c_str());
    if (!created.ok()) return std::string("cannot create: ") + platform::error_text(created.error);
    std::size_t done = 0;
    int error = 0;
    while (done < bytes.size() && error == 0) {
        const auto wrote = platform::write(created.value, bytes.data() + done, bytes.size() - done);
        done += wrote.value;
        if (!wrote.ok()) error = wrote.error;
    }
    if (!standard) {
        const int closed = platform::close(created.value);
        if (error == 0) error = closed;
        if (error != 0) (void)platform::remove_file(name.c_str());
    }
    if (error != 0) return std::string("cannot write: ") + platform::error_text(error);
    return {};
}

}  // namespace cli

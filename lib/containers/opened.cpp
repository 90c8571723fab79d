// A file opened: its bytes held, read once as a disk image where it is one, and recognised by
// the evidence of each row; what a kind is called, and what its row can be asked.
#include "containers/container.hpp"

#include <algorithm>
#include <array>
#include <memory>
#include <span>

#include "containers/parts.hpp"
#include "containers/signatures.hpp"
#include "containers/tap.hpp"
#include "containers/tzx.hpp"
#include "disk/trd.hpp"

namespace containers {

using trdos::entry_label;
using trdos::format;
using trdos::sector_size;
using namespace parts;

std::string with_article(const std::string& name) {
    const bool vowel = !name.empty() && std::string_view("AEFHILMNORSXaeio").find(name[0]) != std::string_view::npos;
    return (vowel ? "an " : "a ") + name;
}

// A disk image as read when it was opened: its format (the first row whose evidence it
// gives, or null), and, for a format whose bytes are not TR-DOS's sectors as they stand, its
// disk and those sectors.
struct Opened::Decoded {
    const disk::Format* format = nullptr;
    disk::Disk disk;
    disk::Held volume;  // set where the format is read into a disk
};

Opened::Opened() : own_(std::make_shared<Bytes>()), held_(own_), decoded_(std::make_shared<const Decoded>()) {}

const disk::Format* Opened::disk_format() const { return decoded_->format; }

const disk::Format& Opened::format() const {
    return decoded_->format != nullptr ? *decoded_->format : disk::formats().front();
}

bool Opened::decoded() const { return decoded_->format != nullptr && !decoded_->format->in_place; }

disk::Disk Opened::disk() const { return decoded() ? decoded_->disk : format().read(held_); }

const disk::Disk& Opened::read_disk() const { return decoded_->disk; }

const Bytes& Opened::volume() const { return decoded() ? *decoded_->volume : *held_; }

Bytes Opened::release() && {
    // The disk read from the bytes views them: it goes first.
    decoded_.reset();
    held_.reset();
    Bytes bytes;
    if (own_.use_count() == 1) bytes = std::move(*own_);
    own_.reset();
    return bytes;
}

namespace {

// The bytes as a disk image: a format whose bytes are TR-DOS's sectors tells by its evidence
// alone, at once, and is read where it stands; any other is read, which finds it of no tracks
// where its evidence does not hold, and so reads it once.
std::shared_ptr<const Opened::Decoded> decoded_disk(const disk::Held& image) {
    auto d = std::make_shared<Opened::Decoded>();
    for (const disk::Format& f : disk::formats()) {
        if (f.read == nullptr) continue;
        if (f.in_place ? f.evidence(*image).empty() : !(d->disk = f.read(image)).tracks.empty()) {
            d->format = &f;
            break;
        }
    }
    if (d->format == nullptr) d->disk = {};
    if (d->format != nullptr && !d->format->in_place) d->volume = trdos::held_volume_of(d->disk);
    return d;
}

}  // namespace

namespace {

// What a file's name says it is, by its extension: a disk format's, "$B" and the like of a
// Beta-disk file, or a row's.
struct Named {
    std::string extension;  // lower case, without the dot
    Kind kind = Kind::unknown;
    const disk::Format* format = nullptr;  // for a disk format's extension
};

Named named_by(std::string_view name) {
    Named named;
    named.extension = disk::extension_of(name);
    const std::string& extension = named.extension;
    named.format = disk::format_with_extension(extension);
    if (named.format != nullptr) {
        named.kind = Kind::disk;
    } else if (extension.size() == 2 && extension[0] == '$') {
        named.kind = Kind::beta_file;  // .$B, .$C...
    } else {
        for (const Row* row : rows) {
            if (std::find(row->extensions.begin(), row->extensions.end(), extension) != row->extensions.end()) {
                named.kind = row->kind;
                break;
            }
        }
    }
    return named;
}

}  // namespace

Kind kind_of_extension(std::string_view name) { return named_by(name).kind; }

namespace {

// What an opened file is, by all the evidence of each reading.
Recognition recognition_of(const Opened& opened, std::string_view name) {
    const Bytes& file = opened.bytes();
    const Named named = named_by(name);
    // Each reading that fits, with its rank when the extension does not decide; a row that
    // reads only what no other row reads is asked last.
    std::vector<Reading> fits;
    for (const bool fallback : {false, true}) {
        if (fallback && !fits.empty()) break;
        for (const Row* row : rows) {
            if (row->fallback == fallback) row->readings(opened, named.kind, fits);
        }
    }
    // Nothing reads it: why not, by each row's evidence (a file named .tap, by its own).
    const auto why_not = [&] {
        // What the file is, where the table of other files knows it, comes first.
        std::string why = what_it_is(file, named.extension);
        why += why.empty() ? "not a " : "; not a ";
        for (const disk::Format& f : disk::formats()) {
            if (f.read != nullptr) why += std::string(f.name) + ", ";
        }
        why.erase(why.size() - 2);
        why += " or SCL image nor a Beta-disk file";
        std::vector<std::string> parts;
        for (const Row* row : rows) {
            if (row->fallback) continue;
            const std::string evidence = row->evidence(file);
            if (evidence.empty()) continue;
            for (std::size_t from = 0; from <= evidence.size();) {
                const std::size_t end = std::min(evidence.find("; ", from), evidence.size());
                parts.push_back(evidence.substr(from, end - from));
                from = end + 2;
            }
        }
        // The reason of the format the name's extension gives comes first, then that of a
        // format whose signature the bytes have: that is the one the user meant.
        const std::string meant = named.format != nullptr         ? std::string(named.format->name)
                                  : named.kind == Kind::scl       ? std::string("SCL")
                                  : named.kind == Kind::beta_file ? std::string("Beta-disk file")
                                                                  : std::string();
        const auto rank = [&](const std::string& part) {
            if (!meant.empty() && part.rfind(meant + ":", 0) == 0) return 0;
            const bool signed_format = part.rfind("TRD:", 0) != 0 && part.rfind("Beta-disk file:", 0) != 0;
            return signed_format && part.find("signature") == std::string::npos ? 1 : 2;
        };
        std::stable_sort(parts.begin(), parts.end(),
                         [&](const std::string& a, const std::string& b) { return rank(a) < rank(b); });
        const char* separator = ": ";
        for (const std::string& part : parts) {
            why += separator + part;
            separator = "; ";
        }
        return why;
    };
    if (fits.empty()) {
        const Row* meant_row = named.kind == Kind::unknown ? nullptr : &row_of(named.kind);
        const bool own = meant_row != nullptr && meant_row->kind == named.kind && meant_row->named_evidence != nullptr;
        return {Kind::unknown, false, own ? meant_row->named_evidence(file, named.extension) : why_not(),
                nullptr,       {},    {}};
    }
    const auto by_name = std::find_if(fits.begin(), fits.end(), [&](const Reading& r) { return r.kind == named.kind; });
    const Reading chosen = by_name != fits.end()
                               ? *by_name
                               : *std::min_element(fits.begin(), fits.end(),
                                                   [](const Reading& a, const Reading& b) { return a.rank < b.rank; });
    const bool by_fallback = row_of(chosen.kind).fallback;
    Recognition r{chosen.kind,
                  chosen.checksum_off,
                  by_fallback ? why_not() : std::string(),
                  chosen.kind == Kind::disk ? opened.disk_format() : nullptr,
                  {},
                  {}};
    if (chosen.kind == Kind::disk && opened.decoded()) {
        const disk::Disk& d = opened.read_disk();
        r.no_file_system = trdos::file_system_evidence(d);
        r.text = d.text;
        r.damage = d.damage;
    }
    return r;
}

}  // namespace

Opened open_recognised(Bytes bytes, std::string_view name) {
    Opened opened;
    opened.own_ = std::make_shared<Bytes>(std::move(bytes));
    opened.held_ = opened.own_;
    opened.decoded_ = decoded_disk(opened.held_);
    opened.name_ = name;  // a reading may ask it (a Z80 of version 1 is known by its name)
    opened.recognition_ = recognition_of(opened, name);
    return opened;
}

Opened open_as(Bytes bytes, Kind kind) {
    Opened opened = open_recognised(std::move(bytes));
    opened.recognition_.kind = kind;
    return opened;
}

Recognition recognise(const Bytes& file, std::string_view name) { return open_recognised(file, name).recognition(); }

std::string unchangeable(const Recognition& r) {
    if (r.format != nullptr && r.format->write == nullptr) return read_only(*r.format);
    // A change written back would make the image's own checks hold again over what is damaged.
    if (!r.damage.empty()) {
        return r.damage.front() + ": a damaged image is not changed (convert --force takes out what is sound)";
    }
    return {};
}

bool holds_named_files(const Recognition& r) { return r.kind != Kind::unknown && row_of(r.kind).named_files; }
bool has_catalogue(const Recognition& r) { return r.kind != Kind::unknown && row_of(r.kind).catalogue; }
bool is_single_file(const Recognition& r) { return r.kind == beta_file_row.kind; }
bool recognised(const Recognition& r) { return r.kind != Kind::unknown; }
bool is_disk_image(const Recognition& r) { return r.kind == disk_row.kind; }
bool is_tape(const Recognition& r) { return r.kind == tape_row.kind; }
bool is_archive(const Recognition& r) { return recognised(r) && row_of(r.kind).directory != nullptr; }
bool named_single_file(std::string_view name) { return kind_of_extension(name) == beta_file_row.kind; }

std::string not_an_image(const Recognition& r) {
    if (is_single_file(r)) return "a Beta-disk file, not a disk image";
    if (!recognised(r) || is_tape(r)) return r.why;
    return std::string(row_of(r.kind).no_change);
}
std::string no_label(const Recognition& r) { return recognised(r) ? std::string(row_of(r.kind).no_label) : r.why; }
std::string no_free_space(const Recognition& r) {
    return recognised(r) ? std::string(row_of(r.kind).no_free_space) : r.why;
}

std::string kind_name(const Recognition& r) {
    if (r.kind == Kind::unknown) return "unknown";
    if (r.kind == Kind::disk) {
        return std::string(r.format != nullptr ? r.format->name : disk::formats().front().name) + " image";
    }
    return std::string(row_of(r.kind).name);
}

}  // namespace containers

/*
 * Builds Firebird's binary parameter blocks from text parameters. Each name is brought to one form
 * and looked up in a fixed table, which gives its tag; a name the table lacks raises instead of
 * being dropped. A builder from the client library collects the items, and Bytes copies the
 * finished block out while the builder still lives. DatabaseParameterValue reads a value back from
 * the same lines using neither table nor builder, so unknown names do not trouble it.
 */
#include "dest/param_block.h"

#include <charconv>
#include <cstdint>
#include <memory>

#include "dest/database_error.h"
#include "dest/fb_client.h"
#include "model/text.h"

namespace dorvask::dest {

namespace {

// Decides how a database parameter's value is used: text goes in as written, a number is parsed
// first, and a flag ignores whatever follows the "=".
enum class ValueKind { kText, kNumber, kFlag };

struct KnownParam {
    const char* name;
    unsigned char tag;
    ValueKind kind;
};

// Names must stand here in lower case and without the prefix, the form NormalName gives the input,
// or they would never match.
const KnownParam kDatabaseParams[] = {
    {"user_name", isc_dpb_user_name, ValueKind::kText},
    {"password", isc_dpb_password, ValueKind::kText},
    {"sql_role_name", isc_dpb_sql_role_name, ValueKind::kText},
    {"lc_ctype", isc_dpb_lc_ctype, ValueKind::kText},
    {"sql_dialect", isc_dpb_sql_dialect, ValueKind::kNumber},
    {"num_buffers", isc_dpb_num_buffers, ValueKind::kNumber},
    {"connect_timeout", isc_dpb_connect_timeout, ValueKind::kNumber},
    {"force_write", isc_dpb_force_write, ValueKind::kNumber},
    {"page_size", isc_dpb_page_size, ValueKind::kNumber},
    {"set_db_charset", isc_dpb_set_db_charset, ValueKind::kText},
    {"no_garbage_collect", isc_dpb_no_garbage_collect, ValueKind::kFlag},
};

// TransactionParameterBlock inserts the bare tag without looking at the kind, so a parameter that
// carries a value needs more than a new row here.
const KnownParam kTransactionParams[] = {
    {"read", isc_tpb_read, ValueKind::kFlag},
    {"write", isc_tpb_write, ValueKind::kFlag},
    {"wait", isc_tpb_wait, ValueKind::kFlag},
    {"nowait", isc_tpb_nowait, ValueKind::kFlag},
    {"concurrency", isc_tpb_concurrency, ValueKind::kFlag},
    {"consistency", isc_tpb_consistency, ValueKind::kFlag},
    {"read_committed", isc_tpb_read_committed, ValueKind::kFlag},
    {"rec_version", isc_tpb_rec_version, ValueKind::kFlag},
    {"no_rec_version", isc_tpb_no_rec_version, ValueKind::kFlag},
    {"no_auto_undo", isc_tpb_no_auto_undo, ValueKind::kFlag},
};

// The parameter name in lower case without blanks and without the prefix.
std::string NormalName(std::string_view raw, std::string_view prefix) {
    std::string name = text::TrimBlanks(raw);
    for (char& c : name) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    // The prefix is compared after lowering the case, so "ISC_DPB_User_Name" becomes "user_name";
    // the prefix passed in must itself be lower case.
    if (name.rfind(prefix, 0) == 0) name.erase(0, prefix.size());
    return name;
}

template <std::size_t N>
const KnownParam* Find(const KnownParam (&table)[N], const std::string& name) {
    for (const KnownParam& p : table) {
        if (name == p.name) return &p;
    }
    // Callers turn nullptr into a DatabaseError that names the parameter.
    return nullptr;
}

std::vector<unsigned char> Bytes(Firebird::IXpbBuilder* builder) {
    return fb::Call([&](Firebird::ThrowStatusWrapper* status) {
        // The buffer belongs to the builder, so its bytes are copied before the builder is
        // disposed.
        const unsigned char* data = builder->getBuffer(status);
        return std::vector<unsigned char>(data, data + builder->getBufferLength(status));
    });
}

// The builder is freed through its own dispose(), not delete; as a unique_ptr deleter this also
// happens when a bad parameter throws midway.
struct BuilderCloser {
    void operator()(Firebird::IXpbBuilder* b) const { b->dispose(); }
};

std::unique_ptr<Firebird::IXpbBuilder, BuilderCloser> NewBuilder(unsigned kind) {
    return std::unique_ptr<Firebird::IXpbBuilder, BuilderCloser>(
        fb::Call([&](Firebird::ThrowStatusWrapper* status) {
            return fb::Util()->getXpbBuilder(status, kind, nullptr, 0);
        }));
}

}  // namespace

std::vector<unsigned char> DatabaseParameterBlock(const std::vector<std::string>& lines,
                                                  const std::string& config) {
    auto builder = NewBuilder(Firebird::IXpbBuilder::DPB);
    if (!config.empty()) {
        fb::Call([&](Firebird::ThrowStatusWrapper* status) {
            // The table has no "config" entry, so a line with that name raises as unknown and
            // cannot replace this value.
            builder->insertString(status, isc_dpb_config, config.c_str());
        });
    }
    for (const std::string& line : lines) {
        if (text::TrimBlanks(line).empty()) continue;
        std::size_t eq = line.find('=');
        // The split is at the first "=", so "password=a=b" gives the value "a=b". For a bare name
        // eq is npos, and substr takes the whole line. The value is not trimmed here, which keeps
        // blanks that belong to a password.
        std::string name = NormalName(line.substr(0, eq), "isc_dpb_");
        std::string value = eq == std::string::npos ? std::string() : line.substr(eq + 1);
        const KnownParam* known = Find(kDatabaseParams, name);
        if (known == nullptr) throw DatabaseError("Unknown database parameter \"" + name + "\"");
        fb::Call([&](Firebird::ThrowStatusWrapper* status) {
            switch (known->kind) {
                case ValueKind::kText:
                    builder->insertString(status, known->tag, value.c_str());
                    break;
                case ValueKind::kFlag:
                    builder->insertTag(status, known->tag);
                    break;
                case ValueKind::kNumber: {
                    std::string digits = text::TrimBlanks(value);
                    int number = 0;
                    auto [end, ec] =
                        std::from_chars(digits.data(), digits.data() + digits.size(), number);
                    // The whole text must be a number that fits an int: "3" passes, while "3x"
                    // raises, and so does a bare "sql_dialect", whose value is empty.
                    if (ec != std::errc() || end != digits.data() + digits.size()) {
                        throw DatabaseError("Database parameter \"" + name + "\" needs a number");
                    }
                    builder->insertInt(status, known->tag, number);
                    break;
                }
            }
        });
    }
    return Bytes(builder.get());
}

std::string DatabaseParameterValue(const std::vector<std::string>& lines, std::string_view name) {
    std::string wanted = NormalName(name, "isc_dpb_");
    for (const std::string& line : lines) {
        std::size_t eq = line.find('=');
        // Bare names are passed over, so a flag, a missing name and an empty value all give an
        // empty text.
        if (eq == std::string::npos) continue;
        if (NormalName(line.substr(0, eq), "isc_dpb_") == wanted) return line.substr(eq + 1);
    }
    return {};
}

std::vector<unsigned char> TransactionParameterBlock(const std::vector<std::string>& params) {
    auto builder = NewBuilder(Firebird::IXpbBuilder::TPB);
    for (const std::string& param : params) {
        std::string name = NormalName(param, "isc_tpb_");
        // Skips blank entries, and also one that is nothing but the prefix.
        if (name.empty()) continue;
        // There is no split at "=" here, so "wait=1" is looked up whole and raises as unknown.
        const KnownParam* known = Find(kTransactionParams, name);
        if (known == nullptr) {
            throw DatabaseError("Unknown transaction parameter \"" + name + "\"");
        }
        fb::Call(
            [&](Firebird::ThrowStatusWrapper* status) { builder->insertTag(status, known->tag); });
    }
    return Bytes(builder.get());
}

}  // namespace dorvask::dest

// Definitions of every record buffer, descriptor and FileBlock, expanded from
// the declarations in lists.h.
#include "core/dict/files.h"
#include "core/dict/password.h"

#include <array>
#include <cctype>
#include <cstring>
#include <iterator>
#include <type_traits>

namespace vel::dict {
namespace {

// Chooses at compile time by the field's type: a char array is filled with blanks, anything else,
// arrays of numbers included, with zero bytes.
template <class T> void clearField(T& f) {
    if constexpr (std::is_array_v<T> && std::is_same_v<std::remove_extent_t<T>, char>)
        std::memset(f, ' ', sizeof f);
    else
        std::memset(static_cast<void*>(&f), 0, sizeof f);
}

} // namespace

// clang-format off
#define VEL_DICT_SPEC(P, NAME, KIND, SIZE, DIM, OFF)                                    \
    {#P ":" #NAME, Element<Kind::KIND, SIZE>::code, SIZE, DIM},
// The component names resolve to field numbers because the struct this expands into, PRE##_comp,
// inherits the enum of PRE##_no.
#define VEL_DICT_COMPONENTS(P, NAME, ATTRS, ...)                                        \
    static constexpr uint16_t NAME##_c[] = {__VA_ARGS__};
// Lengths leave out the terminating zero, so "ACT:ACTNUMBER_KEY" counts 17. The component count
// comes from the array itself and follows the declaration.
#define VEL_DICT_KEYDEF(P, NAME, ATTRS, ...)                                            \
    TwlKeyDesc P##_t::NAME{#P ":" #NAME, sizeof(#P ":" #NAME) - 1, "", 0, nullptr,     \
                           static_cast<uint8_t>(ATTRS), 0,                              \
                           static_cast<uint8_t>(std::size(P##_comp::NAME##_c)),        \
                           P##_comp::NAME##_c};
// A memo starts without a buffer, which is why memoBytes and memoText can return an empty span.
#define VEL_DICT_MEMODEF(P, NAME, SIZE)                                                 \
    TwlMemoDesc P##_t::NAME{#P ":" #NAME, sizeof(#P ":" #NAME) - 1, "", 0, nullptr,    \
                            nullptr, 0, SIZE};
#define VEL_DICT_KEYPTR(P, NAME, ...) &P##_t::NAME,
#define VEL_DICT_MEMOPTR(P, NAME, SIZE) &P##_t::NAME,
// Counts by addition: three keys expand to 0 +1 +1 +1, and a file with no keys gets an array of
// size 0.
#define VEL_DICT_ONE(...) +1
#define VEL_DICT_CLEAR(P, NAME, ...) clearField(NAME);

// Expands one file's declaration several times, each time with a different macro for fields, keys
// and memos and VEL_DICT_NOTHING for the rest. The order matters: the layout needs the field
// specs, the key descriptors need the component arrays, and the FileBlock takes pointers to all of
// them and to the record. The unnamed namespace is closed and reopened because the key and memo
// descriptors are static members of the record and must be defined in its own namespace. The
// static_assert keeps both counts within the uint8_t they are cast to.
#define VEL_DICT_DEFINE(LABEL, PRE, LIST, LEN, DISK, DRIVER, PWD)                       \
    namespace {                                                                         \
    constexpr FieldSpec PRE##_spec[] = {                                                \
        LIST(PRE, VEL_DICT_SPEC, VEL_DICT_NOTHING, VEL_DICT_NOTHING)};                  \
    constexpr auto PRE##_layout = buildLayout<layoutSize(PRE##_spec)>(PRE##_spec);      \
    struct PRE##_comp : PRE##_no {                                                      \
        LIST(PRE, VEL_DICT_NOTHING, VEL_DICT_COMPONENTS, VEL_DICT_NOTHING)              \
    };                                                                                  \
    }                                                                                   \
    LIST(PRE, VEL_DICT_NOTHING, VEL_DICT_KEYDEF, VEL_DICT_MEMODEF)                      \
    namespace {                                                                         \
    const std::array<TwlKeyDesc*, 0 LIST(PRE, VEL_DICT_NOTHING, VEL_DICT_ONE,           \
                                         VEL_DICT_NOTHING)> PRE##_keys{                 \
        {LIST(PRE, VEL_DICT_NOTHING, VEL_DICT_KEYPTR, VEL_DICT_NOTHING)}};              \
    const std::array<TwlMemoDesc*, 0 LIST(PRE, VEL_DICT_NOTHING, VEL_DICT_NOTHING,      \
                                          VEL_DICT_ONE)> PRE##_memos{                   \
        {LIST(PRE, VEL_DICT_NOTHING, VEL_DICT_NOTHING, VEL_DICT_MEMOPTR)}};             \
    static_assert(PRE##_keys.size() <= 240 && PRE##_memos.size() <= 255);               \
    }                                                                                   \
    void LABEL##_Record::clear() {                                                      \
        LIST(PRE, VEL_DICT_CLEAR, VEL_DICT_NOTHING, VEL_DICT_NOTHING)                   \
    }                                                                                   \
    LABEL##_Record PRE;                                                                 \
    FileBlock LABEL{DRIVER, DISK, sizeof(DISK) - 1, "", 0,                              \
                    PWD ? kDefaultOwnerPassword : "",                                   \
                    static_cast<uint16_t>(PWD ? sizeof(kDefaultOwnerPassword) - 1 : 0),                        \
                    TWL_ATTR_CREATE,                                                    \
                    static_cast<uint8_t>(PRE##_keys.size()),                            \
                    static_cast<uint8_t>(PRE##_memos.size()), LEN,                      \
                    PRE##_layout.data(), PRE##_keys.data(), PRE##_memos.data(),         \
                    PRE.bytes(), nullptr};

VEL_ALL_FILES(VEL_DICT_DEFINE)

#define VEL_DICT_INFO_ENGINE(LABEL, PRE, LIST, LEN, DISK, DRIVER, PWD)                  \
    {#LABEL, #PRE, &LABEL, PRE##_spec, std::size(PRE##_spec), PRE##_layout.data(),      \
     PRE##_layout.size(), true},
#define VEL_DICT_INFO_EXPORT(LABEL, PRE, LIST, LEN, DISK, DRIVER, PWD)                  \
    {#LABEL, #PRE, &LABEL, PRE##_spec, std::size(PRE##_spec), PRE##_layout.data(),      \
     PRE##_layout.size(), false},
// clang-format on

namespace {
// Engine files must come first, since engineFiles and exportFiles cut this array at kEngineCount.
const FileInfo kAll[] = {VEL_ENGINE_FILES(VEL_DICT_INFO_ENGINE)
                             VEL_EXPORT_FILES(VEL_DICT_INFO_EXPORT)};
constexpr size_t kEngineCount = 13;
// This checks the total of 13 + 7, not where the split lies; moving a file from one list to the
// other also means changing kEngineCount.
static_assert(std::size(kAll) == 20);

// The casts to unsigned char are needed because toupper is undefined for negative char values.
bool sameName(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (std::toupper(static_cast<unsigned char>(*a)) !=
            std::toupper(static_cast<unsigned char>(*b)))
            return false;
    // The loop stops at the end of the shorter name, so both must end here: "ACT" against
    // "ACTIVITY" compares the zero with 'I' and fails.
    return *a == *b;
}
} // namespace

std::span<const FileInfo> allFiles() {
    return kAll;
}
// A view into kAll, which is static, so the span stays valid for the whole program.
std::span<const FileInfo> engineFiles() {
    return std::span(kAll).first(kEngineCount);
}
std::span<const FileInfo> exportFiles() {
    return std::span(kAll).subspan(kEngineCount);
}

// Searches in the order of kAll and returns the first hit, so an engine file wins over an export
// file of the same name. The pointer refers to the static table and is not the caller's to free.
const FileInfo* findFile(const char* name) {
    if (!name) return nullptr;
    for (const FileInfo& f : kAll)
        if (sameName(f.label, name) || sameName(f.prefix, name)) return &f;
    return nullptr;
}

} // namespace vel::dict

#pragma once

// What the checks keep for one run: what the tag database answered for the run's names, the
// open elements, the lists a tag reuses. The run owns it (ValidateArgsClass::caches) and frees
// it with itself, so that no state of a run lives in a process-wide variable and two runs never
// see each other's. Each part is made the first time its check asks for it; its type is the
// check's own, known only where it is used.

#include <cstdint>
#include <type_traits>

class RunCaches {
public:
    enum Part {
        TagLookups,       // the entries each tag name matches (tag identification)
        OpenablePlans,    // placement plans of the openable tags (tag identification)
        OmittedEnds,      // closing tags checked for an omitted start tag
        AttributeValues,  // the value lists of attributes (attribute value checks)
        TagAttributes,    // the attributes each tag allows (start tag checks)
        PendingValues,    // value entries of the current tag's slots (start tag checks)
        ShownAttributes,  // attributes whose texts the current tag shows (start tag checks)
        Semicolons,       // the latest ';' looked for on a line (entity checks)
        OpenElements,     // the open elements (nesting)
        OpenRequired,     // start tags whose end tag is required and still open (nesting)
        ClosedElements,   // the open start tags, for giving up closed elements' contents
        ValidAttributes,  // the attributes a message lists as the tag's valid ones, last made
        StandIn,          // whether a tag may stand in an element, by their names (closing tags)
        PartCount
    };

    RunCaches() = default;
    ~RunCaches()
    {
        for (int i = 0; i < PartCount; ++i)
            if (parts[i]) destroyers[i](parts[i]);
    }
    RunCaches(const RunCaches&) = delete;
    RunCaches& operator=(const RunCaches&) = delete;

    // The part, made when the run has none yet (given the caches when it takes them, else
    // value-initialised). T is always the same type for the same part.
    template <class T>
    T& get(Part part)
    {
        if (void* made = parts[part]) [[likely]]
            return *static_cast<T*>(made);
        return make<T>(part);
    }

    // The part when the run has made it, else null.
    template <class T>
    const T* find(Part part) const
    {
        return static_cast<const T*>(parts[part]);
    }

    // Numbers the tag identification keeps for the run, read for every tag and attribute.
    // tagDatabaseGeneration: what lastTagDatabaseRunGeneration gives (0 before the first
    // look-up). stateStamp: changes whenever the open-element list, the kept look-ups or the
    // placement plans start over; never 0.
    unsigned tagDatabaseGeneration = 0;
    uint64_t stateStamp = 1;

private:
    template <class T>
    [[gnu::noinline, gnu::cold]] T& make(Part part)
    {
        T* made;
        if constexpr (std::is_constructible_v<T, RunCaches&>)
            made = new T(*this);
        else
            made = new T();
        parts[part] = made;
        destroyers[part] = [](void* p) { delete static_cast<T*>(p); };
        return *made;
    }

    void* parts[PartCount] = {};
    void (*destroyers[PartCount])(void*) = {};
};

// The desktop's event sounds, through the sound theme library and the desktop's settings. Both
// libraries are loaded on first use (dlopen), so that nothing that never plays a sound (the
// engine library, the command-line validator) depends on them; only the sound library's header
// is needed to build.
#include "platform/eventsound.h"

#include <canberra.h>
#include <dlfcn.h>

namespace qor::platform {

namespace {

int forcedSetting = -1;
std::function<bool(const std::string&)> testPlayer;

// The desktop's settings store (GSettings): the setting is read each time, so that a change made
// while the program runs counts at once.
struct DesktopSettings {
    using SourceGetDefault = void* (*)();
    using SourceLookup = void* (*)(void* Source, const char* SchemaId, int Recursive);
    using SchemaHasKey = int (*)(void* Schema, const char* Key);
    using SchemaUnref = void (*)(void* Schema);
    using SettingsNew = void* (*)(const char* SchemaId);
    using GetBoolean = int (*)(void* Settings, const char* Key);

    void* settings = nullptr;
    GetBoolean getBoolean = nullptr;

    DesktopSettings()
    {
        void* gio = dlopen("libgio-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!gio) return;
        auto getDefault =
            reinterpret_cast<SourceGetDefault>(dlsym(gio, "g_settings_schema_source_get_default"));
        auto lookup = reinterpret_cast<SourceLookup>(dlsym(gio, "g_settings_schema_source_lookup"));
        auto hasKey = reinterpret_cast<SchemaHasKey>(dlsym(gio, "g_settings_schema_has_key"));
        auto unref = reinterpret_cast<SchemaUnref>(dlsym(gio, "g_settings_schema_unref"));
        auto make = reinterpret_cast<SettingsNew>(dlsym(gio, "g_settings_new"));
        getBoolean = reinterpret_cast<GetBoolean>(dlsym(gio, "g_settings_get_boolean"));
        if (!getDefault || !lookup || !hasKey || !unref || !make || !getBoolean) return;
        // A schema that is not installed would end the process in g_settings_new: it is looked
        // up first.
        void* source = getDefault();
        void* schema = source ? lookup(source, SchemaId, 1) : nullptr;
        if (!schema) return;
        const bool has = hasKey(schema, Key);
        unref(schema);
        if (has) settings = make(SchemaId);
    }
    bool Enabled() const { return settings && getBoolean(settings, Key); }

    static constexpr const char* SchemaId = "org.gnome.desktop.sound";
    static constexpr const char* Key = "input-feedback-sounds";
};

// The sound theme library and the one context the program plays through.
struct ThemeSounds {
    using Create = int (*)(ca_context**);
    using Play = int (*)(ca_context*, uint32_t, ...);
    ca_context* context = nullptr;
    Play play = nullptr;

    ThemeSounds()
    {
        void* lib = dlopen("libcanberra.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!lib) return;
        auto create = reinterpret_cast<Create>(dlsym(lib, "ca_context_create"));
        play = reinterpret_cast<Play>(dlsym(lib, "ca_context_play"));
        if (!create || !play || create(&context) != CA_SUCCESS) context = nullptr;
    }
    bool Start(const std::string& EventId) const
    {
        if (!context) return false;
        return play(context, 0, CA_PROP_EVENT_ID, EventId.c_str(), CA_PROP_CANBERRA_CACHE_CONTROL,
                    "permanent", static_cast<const char*>(nullptr)) == CA_SUCCESS;
    }
};

}  // namespace

bool InputFeedbackSoundsEnabled()
{
    if (forcedSetting >= 0) return forcedSetting != 0;
    static const DesktopSettings desktop;
    return desktop.Enabled();
}

bool PlayThemeSound(const std::string& EventId)
{
    if (testPlayer) return testPlayer(EventId);
    static const ThemeSounds sounds;
    return sounds.Start(EventId);
}

bool PlayInputFeedbackSound(const std::string& EventId)
{
    if (!InputFeedbackSoundsEnabled()) return false;
    PlayThemeSound(EventId);
    return true;
}

void SetInputFeedbackSoundsForTest(int Setting) { forcedSetting = Setting < 0 ? -1 : Setting != 0; }

void SetThemeSoundPlayerForTest(std::function<bool(const std::string&)> Player)
{
    testPlayer = std::move(Player);
}

}  // namespace qor::platform

// The settings store that lives in this process only.
#include "platform/registry_backend.h"

#include <algorithm>
#include <iterator>

namespace qor::platform::registrystore {

namespace {

// A store that lives in this process only: the one that stands in for a file that cannot be
// used, and the one a program asks for by the name ":memory:" when nothing it sets is to
// outlast it (a validation run from a shell). Keys and values behave as in the file: names
// compare without regard to ASCII case and keep the case they were made with, subkeys list
// by their folded names, values in the order they were made.
class MemoryStore final : public Backend {
public:
    explicit MemoryStore(bool onDefaults)
    {
        path_ = RegistryInMemory;
        onDefaults_ = onDefaults;
        for (const Root& root : kRoots) roots_.push_back(std::make_unique<Key>(root.id, root.name));
        Key* users = rootKey(HKEY_USERS);
        users->children.push_back(std::make_unique<Key>(nextId_++, ".DEFAULT"));
    }

    Rc findKey(HKEY root, const std::vector<std::string>& names, bool create, int64_t& id) override
    {
        Key* key = walk(root, names, create);
        if (!key) return Rc::NotFound;
        id = key->id;
        return Rc::Ok;
    }

    Rc getValue(HKEY root, const std::vector<std::string>& names, const std::string& name, uint32_t& type,
                std::string& data) override
    {
        Key* key = walk(root, names, false);
        const Value* value = key ? key->find(folded(name)) : nullptr;
        if (!value) return Rc::NotFound;
        type = value->type;
        data = value->data;
        return Rc::Ok;
    }

    Rc setValue(HKEY root, const std::vector<std::string>& names, const std::string& name, uint32_t type,
                const std::string& data) override
    {
        Key* key = walk(root, names, false);
        if (!key) return Rc::NotFound;
        std::string lname = folded(name);
        if (Value* value = key->find(lname)) {
            value->type = type;
            value->data = data;
        } else {
            key->values.push_back(Value{name, std::move(lname), type, data});
        }
        return Rc::Ok;
    }

    Rc deleteValue(HKEY root, const std::vector<std::string>& names, const std::string& name) override
    {
        Key* key = walk(root, names, false);
        const Value* value = key ? key->find(folded(name)) : nullptr;
        if (!value) return Rc::NotFound;
        key->values.erase(key->values.begin() + (value - key->values.data()));
        return Rc::Ok;
    }

    Rc deleteKey(HKEY root, const std::vector<std::string>& names) override
    {
        if (names.empty()) return Rc::Failed;  // never a root
        Key* parent = walk(root, std::vector<std::string>(names.begin(), names.end() - 1), false);
        if (!parent) return Rc::NotFound;
        const std::string lname = folded(names.back());
        for (auto child = parent->children.begin(); child != parent->children.end(); ++child) {
            if ((*child)->lname != lname) continue;
            parent->children.erase(child);
            return Rc::Ok;
        }
        return Rc::NotFound;
    }

    Rc listNames(HKEY root, const std::vector<std::string>& names, bool keys,
                 std::vector<std::string>& out) override
    {
        out.clear();
        Key* key = walk(root, names, false);
        if (!key) return Rc::NotFound;
        if (!keys) {
            for (const Value& value : key->values) out.push_back(value.name);
            return Rc::Ok;
        }
        std::vector<const Key*> children;
        for (const auto& child : key->children) children.push_back(child.get());
        std::sort(children.begin(), children.end(),
                  [](const Key* a, const Key* b) { return a->lname < b->lname; });
        for (const Key* child : children) out.push_back(child->name);
        return Rc::Ok;
    }

    // Writes go to memory at once: there is no transaction to hold.
    bool beginBatch() override { return false; }
    void endBatch() override {}
    // A forked child's copy of the memory is its own.
    void abandon() override {}

private:
    struct Value {
        std::string name;
        std::string lname;
        uint32_t type;
        std::string data;
    };
    struct Key {
        Key(int64_t id, const std::string& name) : id(id), name(name), lname(folded(name)) {}
        Value* find(const std::string& lname)
        {
            for (Value& value : values)
                if (value.lname == lname) return &value;
            return nullptr;
        }
        int64_t id;
        std::string name;
        std::string lname;
        std::vector<std::unique_ptr<Key>> children;
        std::vector<Value> values;
    };

    Key* rootKey(HKEY root)
    {
        const int64_t id = rootId(root);
        for (const auto& key : roots_)
            if (key->id == id) return key.get();
        return nullptr;
    }

    // The key at the path (made where missing with create), or null.
    Key* walk(HKEY root, const std::vector<std::string>& names, bool create)
    {
        Key* key = rootKey(root);
        for (const std::string& name : names) {
            if (!key) return nullptr;
            const std::string lname = folded(name);
            Key* next = nullptr;
            for (const auto& child : key->children)
                if (child->lname == lname) next = child.get();
            if (!next && create) {
                key->children.push_back(std::make_unique<Key>(nextId_++, name));
                next = key->children.back().get();
            }
            key = next;
        }
        return key;
    }

    std::vector<std::unique_ptr<Key>> roots_;
    int64_t nextId_ = static_cast<int64_t>(std::size(kRoots)) + 1;
};

}  // namespace

std::unique_ptr<Backend> makeMemoryStore(bool onDefaults)
{
    return std::make_unique<MemoryStore>(onDefaults);
}

}  // namespace qor::platform::registrystore

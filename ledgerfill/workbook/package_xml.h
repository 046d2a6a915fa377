// Small helpers over pugixml shared by the package editor's parts: names,
// lookups, and additions that turn pugixml's silent allocation failures into
// std::bad_alloc.
#pragma once

#include <pugixml.hpp>

#include <cstring>
#include <initializer_list>
#include <new>
#include <string>

// Whether the text ends with `tail`.
inline bool ends_with(const std::string& text, const char* tail)
{
    size_t n = std::strlen(tail);
    return text.size() >= n && text.compare(text.size() - n, n, tail) == 0;
}

// The local name of an element or attribute ("r:id" -> "id").
inline const char* local_name(const char* name)
{
    const char* colon = std::strchr(name, ':');
    return colon ? colon + 1 : name;
}

// The prefix of an element with its colon ("xdr:wsDr" -> "xdr:"), or "".
inline std::string prefix_of(const char* name)
{
    const char* colon = std::strchr(name, ':');
    return colon ? std::string(name, colon + 1) : std::string();
}

// The value of the first attribute with this local name and a prefix (r:id).
inline pugi::xml_attribute prefixed_attribute(pugi::xml_node node, const char* local)
{
    for (pugi::xml_attribute a : node.attributes())
        if (std::strchr(a.name(), ':') && std::strcmp(local_name(a.name()), local) == 0)
            return a;
    return {};
}

// Collects what pugixml prints.
struct string_writer : pugi::xml_writer {
    std::string text;
    void write(const void* data, size_t size) override { text.append(static_cast<const char*>(data), size); }
};

// The node printed without formatting.
inline std::string serialized(pugi::xml_node node)
{
    string_writer out;
    node.print(out, "", pugi::format_raw);
    return out.text;
}

// pugixml answers an allocation that failed with an empty handle or false,
// and the tree would be saved without what was added. Every node, attribute
// and value added goes through here: such a result becomes std::bad_alloc,
// which the operation reports as a shortage of memory.
template <typename Added>
Added checked(Added added)
{
    if (!added)
        throw std::bad_alloc();
    return added;
}

// An attribute added with its value.
template <typename Value>
pugi::xml_attribute add_attribute(pugi::xml_node node, const char* name, const Value& value)
{
    pugi::xml_attribute attribute = checked(node.append_attribute(name));
    checked(attribute.set_value(value));
    return attribute;
}

// An attribute set, added first when it is missing.
template <typename Value>
void set_attribute(pugi::xml_node node, const char* name, const Value& value)
{
    if (pugi::xml_attribute attribute = node.attribute(name))
        checked(attribute.set_value(value));
    else
        add_attribute(node, name, value);
}

// A deep copy of `source` appended to `parent`. pugixml leaves out what it
// could not allocate without saying so: the copy must print as the source.
inline pugi::xml_node append_copy(pugi::xml_node parent, pugi::xml_node source)
{
    pugi::xml_node copy = checked(parent.append_copy(source));
    if (serialized(copy) != serialized(source))
        throw std::bad_alloc();
    return copy;
}

// Inserts a child named `name` before the first child that the schema puts
// after it (any of `later`), or at the end.
inline pugi::xml_node insert_in_order(pugi::xml_node parent, const char* name, std::initializer_list<const char*> later)
{
    for (pugi::xml_node child : parent.children())
        for (const char* l : later)
            if (std::strcmp(local_name(child.name()), l) == 0)
                return checked(parent.insert_child_before(name, child));
    return checked(parent.append_child(name));
}

// The index-th `name` child (0-based), or none.
inline pugi::xml_node nth_child(pugi::xml_node parent, const char* name, unsigned index)
{
    unsigned at = 0;
    for (pugi::xml_node child : parent.children(name))
        if (at++ == index)
            return child;
    return {};
}

// The `name` child, inserted in the schema's order when there is none.
inline pugi::xml_node child_made(pugi::xml_node parent, const char* name, std::initializer_list<const char*> before)
{
    pugi::xml_node child = parent.child(name);
    return child ? child : insert_in_order(parent, name, before);
}

// How many `name` children the list holds.
inline unsigned count_of(pugi::xml_node list, const char* name)
{
    unsigned n = 0;
    for (pugi::xml_node child = list.child(name); child; child = child.next_sibling(name))
        ++n;
    return n;
}

/*
 * Flattens elements through their JSON into maps of named properties, compares such maps and
 * rebuilds an element from one. elementProperties splits the rectangle, colours and nested objects
 * of toJson into dotted names; unflatten joins them again and elementFromProperties passes the
 * result to fromJson. A change to one element reaches another as the difference between two maps.
 * The writer omits some fields, so a name absent from a map has a meaning: the reader's fallback
 * applies. reorderElements stands apart and only moves elements within their list.
 */
#include "core/models/templates/property_maps.h"

#include "core/json/json.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace sorel {

namespace {

constexpr std::array<std::string_view, 8> colorKeys{
    "fill", "fill2", "stroke", "shadowColor", "color", "textStroke", "lineShadowColor", "color2"};

bool isColorKey(std::string_view key) { return isColorProperty(key); }
bool sameValue(const Json* a, const Json* b) { return samePropertyValue(a, b); }
const Json* lookup(const PropertyMap& map, const std::string& name) { return propertyValue(map, name); }

QString qName(const std::string& name) { return QString::fromStdString(name); }

} // namespace

bool isColorProperty(std::string_view key)
{
    return std::find(colorKeys.begin(), colorKeys.end(), key) != colorKeys.end();
}

bool samePropertyValue(const Json* a, const Json* b)
{
    // Two absent values are equal; an absent one differs from any present value, even null or
    // false.
    if (!a || !b)
        return a == b;
    if (a->is_structured() || b->is_structured())
        return a->dump() == b->dump();
    return *a == *b;
}

const Json* propertyValue(const PropertyMap& map, const std::string& name)
{
    const auto it = map.find(name);
    // The pointer leads into the map itself, so it must not be kept once the map changes or ends.
    return it == map.end() ? nullptr : &*it;
}

PropertyMap elementProperties(const TemplateElement& element)
{
    const Json object = element.toJson();
    PropertyMap map = Json::object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        const std::string& key = it.key();
        // Id and type are never properties: they are not compared, and unflatten takes them from
        // the element it is given.
        if (key == "id" || key == "type")
            continue;
        if (key == "rect") {
            map["rect.x"] = (*it)[0];
            map["rect.y"] = (*it)[1];
            map["rect.w"] = (*it)[2];
            map["rect.h"] = (*it)[3];
        } else if (isColorKey(key) && it->is_number_integer()) {
            // Alpha and colour become separate properties, so one can change without the other:
            // 0x80FF0000 gives .a 128 and .rgb 0xFF0000.
            const auto argb = it->get<json::Argb>();
            map[key + ".a"] = argb >> 24;
            map[key + ".rgb"] = argb & 0xFFFFFFu;
        } else if (it->is_object()) {
            // Only one level is opened. A list such as "keys" takes the branch below and stays
            // whole under its name.
            for (auto inner = it->begin(); inner != it->end(); ++inner)
                map[key + "." + inner.key()] = inner.value();
        } else {
            map[key] = it.value();
        }
    }
    return map;
}

namespace {
// Visits each name once: those of the first map in its order, then those found only in the second.
// The visitor must not alter either map, since both are being iterated.
template <typename F>
void forUnionOfNames(const PropertyMap& first, const PropertyMap& second, F&& visit)
{
    for (auto it = first.begin(); it != first.end(); ++it)
        visit(it.key());
    for (auto it = second.begin(); it != second.end(); ++it)
        if (!first.contains(it.key()))
            visit(it.key());
}
} // namespace

QStringList changedProperties(const TemplateElement& before, const TemplateElement& after)
{
    const PropertyMap b = elementProperties(before);
    const PropertyMap a = elementProperties(after);
    QStringList names;
    forUnionOfNames(b, a, [&](const std::string& name) {
        if (!sameValue(lookup(b, name), lookup(a, name)))
            names << qName(name);
    });
    return names;
}

QStringList mixedProperties(const std::vector<TemplateElement>& elements)
{
    QStringList names;
    if (elements.size() < 2)
        return names;
    // Comparing with the first element is enough: if every other one equals it, they all agree.
    const PropertyMap first = elementProperties(elements.front());
    for (std::size_t i = 1; i < elements.size(); ++i) {
        const PropertyMap other = elementProperties(elements[i]);
        forUnionOfNames(first, other, [&](const std::string& name) {
            if (!sameValue(lookup(first, name), lookup(other, name)) && !names.contains(qName(name)))
                names << qName(name);
        });
    }
    return names;
}

Json unflatten(const PropertyMap& t, const TemplateElement& element)
{
    Json object = Json::object();
    object["id"] = json::utf8(element.id);
    object["type"] = json::enumValue(element.type);
    // Starts from the element's own rectangle, so a side the map lacks keeps its value.
    std::array<double, 4> rect{element.rect.x(), element.rect.y(), element.rect.width(), element.rect.height()};
    for (auto it = t.begin(); it != t.end(); ++it) {
        const std::string& name = it.key();
        if (name == "rect.x" || name == "rect.y" || name == "rect.w" || name == "rect.h") {
            const std::size_t at = name == "rect.x" ? 0 : name == "rect.y" ? 1 : name == "rect.w" ? 2 : 3;
            if (it->is_number())
                rect[at] = it->get<double>();
            continue;
        }
        const std::size_t dot = name.find('.');
        if (dot == std::string::npos) {
            object[name] = it.value();
            continue;
        }
        const std::string head = name.substr(0, dot);
        const std::string tail = name.substr(dot + 1);
        if (isColorKey(head)) {
            const Json* current = lookup(object, head);
            // The two halves of a colour arrive one at a time, so each is merged into what the
            // other left. From 0, .a 128 gives 0x80000000, then .rgb 0xFF0000 gives 0x80FF0000.
            json::Argb color = current && current->is_number_integer() ? current->get<json::Argb>() : 0;
            const auto part = it->is_number() ? it->get<std::uint32_t>() : 0u;
            color = tail == "a" ? (color & 0xFFFFFFu) | ((part & 0xFFu) << 24) : (color & 0xFF000000u) | (part & 0xFFFFFFu);
            object[head] = color;
        } else {
            if (!object.contains(head) || !object[head].is_object())
                object[head] = Json::object();
            object[head][tail] = it.value();
        }
    }
    // A colour given without its alpha would stay fully transparent, so it is made opaque. This
    // happens when only the .rgb of color2 changed and the target had no color2.
    for (std::string_view key : colorKeys) {
        const std::string k(key);
        if (t.contains(k + ".rgb") && !t.contains(k + ".a"))
            object[k] = object[k].get<json::Argb>() | 0xFF000000u;
    }
    object["rect"] = Json::array({rect[0], rect[1], rect[2], rect[3]});
    return object;
}

TemplateElement elementFromProperties(const PropertyMap& properties, const TemplateElement& element)
{
    const Json object = unflatten(properties, element);
    TemplateElement made = TemplateElement::fromJson(object);
    const auto text = object.find("text");
    // fromJson has passed the text through modernFields, so the map's own text is put back over
    // it. Without a "text" key the result is an empty text.
    made.text = text == object.end() ? QString() : QString::fromStdString(text->get_ref<const std::string&>());
    return made;
}

TemplateElement applyPropertyChange(const TemplateElement& target, const TemplateElement& before,
    const TemplateElement& after)
{
    const PropertyMap b = elementProperties(before);
    const PropertyMap a = elementProperties(after);
    PropertyMap t = elementProperties(target);
    bool changed = false;
    // Only names whose value differs between before and after touch the target; its other
    // properties stay as they are.
    forUnionOfNames(a, b, [&](const std::string& name) {
        const Json* inB = lookup(b, name);
        const Json* inA = lookup(a, name);
        if (sameValue(inB, inA))
            return;
        // A name gone from after is erased from the target too. Turning hidden off removes
        // "hidden", and fromJson then reads it as false.
        if (!inA) {
            if (t.contains(name)) {
                t.erase(name);
                changed = true;
            }
            return;
        }
        if (sameValue(lookup(t, name), inA))
            return;
        t[name] = *inA;
        changed = true;
    });
    // Returning the target itself avoids a trip through JSON, which would lose values toJson
    // leaves out, such as the shadow colour while the shadow is off.
    if (!changed)
        return target;
    return elementFromProperties(t, target);
}

std::vector<TemplateElement> reorderElements(
    const std::vector<TemplateElement>& elements, const QSet<QString>& chosen, int step)
{
    auto isChosen = [&](const TemplateElement& e) { return chosen.contains(e.id); };
    std::vector<TemplateElement> list = elements;
    // Both groups keep their inner order. The end of the list is the front, so a positive step
    // puts the chosen elements last.
    if (step >= 999 || step <= -999) {
        std::vector<TemplateElement> picked, others;
        for (const TemplateElement& e : elements)
            (isChosen(e) ? picked : others).push_back(e);
        list = step > 0 ? others : picked;
        const auto& rest = step > 0 ? picked : others;
        list.insert(list.end(), rest.begin(), rest.end());
    } else if (step > 0 && list.size() >= 2) {
        // Going from the end down lets neighbouring chosen elements move together: with A and B
        // chosen, A B c d becomes A c B d, then c A B d. The size of the step is not used here.
        // The check for two elements also keeps size() - 1 from wrapping on an empty list.
        for (std::size_t i = list.size() - 1; i-- > 0;)
            if (isChosen(list[i]) && !isChosen(list[i + 1]))
                std::swap(list[i], list[i + 1]);
    } else if (step < 0) {
        // The mirror image, going upwards so that each chosen element finds the place before it
        // already settled.
        for (std::size_t i = 1; i < list.size(); ++i)
            if (isChosen(list[i]) && !isChosen(list[i - 1]))
                std::swap(list[i], list[i - 1]);
    }
    return list;
}

} // namespace sorel

#include "framework/core/xml_utility.h"

namespace Korvel::xml_detail {

const XmlElement* FindFirst(const std::vector<XmlElement>& elements, std::string_view name) {
  // Depth first in document order, without recursion so hostile nesting cannot exhaust the stack.
  std::vector<const XmlElement*> pending;
  for (auto it = elements.rbegin(); it != elements.rend(); ++it) pending.push_back(&*it);
  while (!pending.empty()) {
    const XmlElement* element = pending.back();
    pending.pop_back();
    if (element->name == name) return element;
    for (auto it = element->children.rbegin(); it != element->children.rend(); ++it) pending.push_back(&*it);
  }
  return nullptr;
}

}  // namespace Korvel::xml_detail

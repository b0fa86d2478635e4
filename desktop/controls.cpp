#include "desktop/controls.h"

#include <new>

#include "desktop/fatal.h"

namespace vantrel {
namespace {

constexpr std::size_t kMaxForms = 4;

// A loaded form keeps its entry until it is unloaded: a press waiting further
// up the stack holds its PasteState. Number 0 marks a free entry.
//
// The table is never destroyed: a form still loaded when the process ends
// (the loop left on WM_QUIT) may hold a clipboard block, and freeing it then,
// after the desktop's own shutdown, is not ours to do.
union FormTable {
  LoadedForm entries[kMaxForms];
  FormTable() : entries{} {}
  ~FormTable() {}
};
FormTable g_table;
LoadedForm (&g_forms)[kMaxForms] = g_table.entries;
int g_suppression = 0;

}  // namespace

void ClearRegistry() {
  // Made afresh in place: what a run before left (on a desktop of its own)
  // means nothing here, and is not ours to free.
  for (LoadedForm& form : g_forms) new (&form) LoadedForm{};
  g_suppression = 0;
}

LoadedForm* LoadForm(FormNumber form, const EventBinding* bindings, std::size_t bindingCount) {
  if (!form || FindForm(form)) return nullptr;
  for (LoadedForm& entry : g_forms) {
    if (entry.number) continue;
    // A free entry is a fresh one: made so at the start, or by UnloadForm.
    entry.number = form;
    entry.bindings = bindings;
    entry.bindingCount = bindingCount;
    return &entry;
  }
  return nullptr;
}

void UnloadForm(FormNumber form) {
  if (LoadedForm* entry = FindForm(form)) *entry = LoadedForm{};
}

Control* AddControl(LoadedForm& form, ControlNumber number, ControlKind kind) {
  if (form.controlCount == kMaxControls) return nullptr;
  Control& control = form.controls[form.controlCount++];
  control = Control{};
  control.number = number;
  control.kind = kind;
  return &control;
}

LoadedForm* FindForm(FormNumber form) {
  for (LoadedForm& entry : g_forms) {
    if (form && entry.number == form) return &entry;
  }
  return nullptr;
}

Control* FindControl(LoadedForm& form, ControlNumber number) {
  for (std::size_t c = 0; c < form.controlCount; ++c) {
    if (form.controls[c].number == number) return &form.controls[c];
  }
  return nullptr;
}

Control* FindControlByWindow(HWND hwnd, LoadedForm** owner) {
  if (!hwnd) return nullptr;
  for (std::size_t i = 0; i < kMaxForms; ++i) {
    for (std::size_t c = 0; c < g_forms[i].controlCount; ++c) {
      if (g_forms[i].controls[c].hwnd == hwnd) {
        if (owner) *owner = &g_forms[i];
        return &g_forms[i].controls[c];
      }
    }
  }
  return nullptr;
}

bool AnyFormLoaded() { return FormAt(0) != nullptr; }

LoadedForm* FormAt(std::size_t index) {
  for (LoadedForm& entry : g_forms) {
    if (entry.number && index-- == 0) return &entry;
  }
  return nullptr;
}

bool RaiseEvent(EventRecord& record) {
  if (g_suppression > 0) return false;
  LoadedForm* form = FindForm(record.form);
  if (!form) FatalError("An event was raised for a form that is not loaded.");
  if (!FindControl(*form, record.control)) {
    FatalError("An event was raised for a control that the form does not hold.");
  }
  EventHandler handler = nullptr;
  bool bound = false;
  for (std::size_t i = 0; i < form->bindingCount && !bound; ++i) {
    const EventBinding& binding = form->bindings[i];
    if (binding.control == record.control && binding.event == record.event) {
      handler = binding.handler;
      bound = true;
    }
  }
  if (!handler) return false;
  // The handler may open a modal loop in which other handlers run; nothing here
  // is marked busy, so the form's lists must not be touched after this call.
  handler(record);
  return true;
}

void SuppressEvents() { ++g_suppression; }
void AllowEvents() {
  if (g_suppression > 0) --g_suppression;
}

LRESULT RaiseFeedbackEvent(FormNumber form, ControlNumber control, WPARAM wParam, LPARAM lParam) {
  EventRecord record;
  record.form = form;
  record.control = control;
  record.event = kFeedbackEvent;
  record.argCount = 2;
  // Both arguments are 32-bit values; a handler sees 0xFFFFFFFF as -1.
  record.args[0] = static_cast<std::int32_t>(static_cast<std::uint32_t>(wParam));
  record.args[1] = static_cast<std::int32_t>(static_cast<std::uint32_t>(lParam));
  if (RaiseEvent(record) && record.hasResult) return record.result;
  return 0;
}

}  // namespace vantrel

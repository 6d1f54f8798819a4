#include "shell/gtk/bridge.h"

#include <atomic>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/backend.h"
#include "app/json.h"

namespace tessel::gtk {

struct Bridge::Impl {
  Backend& backend;
  GtkWindow* window;
  WebKitWebView* view = nullptr;
  uint64_t subscription = 0;

  std::mutex mutex;
  std::string pending;  // "[channel,payload]," items not yet delivered
  bool flush_scheduled = false;

  Impl(Backend& b, GtkWindow* w) : backend(b), window(w) {}
};

namespace {

std::string string_at(JSCValue* array, guint index) {
  JSCValue* item = jsc_value_object_get_property_at_index(array, index);
  std::string out;
  if (jsc_value_is_string(item)) {
    char* s = jsc_value_to_string(item);
    out = s;
    g_free(s);
  }
  g_object_unref(item);
  return out;
}

// A reply's value is made in the context of the message it answers (held
// until then): a value from a context of our own crashed the window's
// allocator once the page had taken answers of a few megabytes.
void answer_string(WebKitScriptMessageReply* reply, JSCContext* context, const std::string& text) {
  JSCValue* value = jsc_value_new_string(context, text.c_str());
  webkit_script_message_reply_return_value(reply, value);
  g_object_unref(value);
}

// One finished call, carried to the main thread to complete its reply.
// A call in parts answers [parts sent before, the last part's text].
struct Finished {
  WebKitScriptMessageReply* reply;
  JSCContext* context;
  Reply answer;
  std::shared_ptr<std::atomic<int>> parts_sent;
};

gboolean complete(gpointer data) {
  auto* f = static_cast<Finished*>(data);
  if (f->answer.ok && f->parts_sent) {
    JSCValue* value = jsc_value_new_array(f->context, G_TYPE_INT, static_cast<int>(f->parts_sent->load()),
                                          G_TYPE_STRING, f->answer.value.c_str(), G_TYPE_NONE);
    webkit_script_message_reply_return_value(f->reply, value);
    g_object_unref(value);
  } else if (f->answer.ok) {
    // The result goes back as JSON text; the page parses it.
    answer_string(f->reply, f->context, f->answer.value);
  } else {
    webkit_script_message_reply_return_error_message(f->reply, f->answer.value.c_str());
  }
  webkit_script_message_reply_unref(f->reply);
  g_object_unref(f->context);
  delete f;
  return G_SOURCE_REMOVE;
}

// One part of an answer, carried to the main thread and handed to the
// page's window.__tesselPart(call, text) as it comes.
struct Part {
  Bridge::Impl* impl;
  double call;
  std::string text;
};

gboolean deliver_part(gpointer data) {
  std::unique_ptr<Part> part(static_cast<Part*>(data));
  // JSON text is UTF-8 (stray bytes travel escaped); a part that is not is
  // dropped, and the page, counting parts, reports the listing as failed.
  if (!part->impl->view || !g_utf8_validate(part->text.data(), static_cast<gssize>(part->text.size()), nullptr)) {
    return G_SOURCE_REMOVE;
  }
  GVariantBuilder args;
  g_variant_builder_init(&args, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&args, "{sv}", "call", g_variant_new_double(part->call));
  g_variant_builder_add(&args, "{sv}", "text", g_variant_new_string(part->text.c_str()));
  static constexpr std::string_view kBody = "window.__tesselPart?.(call, text)";
  webkit_web_view_call_async_javascript_function(part->impl->view, kBody.data(), static_cast<gssize>(kBody.size()),
                                                 g_variant_builder_end(&args), nullptr, nullptr, nullptr, nullptr,
                                                 nullptr);
  return G_SOURCE_REMOVE;
}

// A command call: [name, args_json], or [name, args_json, call number] to
// take the answer in parts (the page asks for a listing's compact form by
// its own command name). The body runs on the backend's pool; each part and
// then the reply are delivered in turn on the main thread: idle sources of
// one priority run in the order they were added, and the page hears both
// over the one connection to its process.
gboolean on_command(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, gpointer data) {
  auto* impl = static_cast<Bridge::Impl*>(data);
  if (!jsc_value_is_array(message)) {
    webkit_script_message_reply_return_error_message(reply, "malformed command call");
    return TRUE;
  }
  std::string name = string_at(message, 0);
  std::string args = string_at(message, 1);
  JSCValue* call = jsc_value_object_get_property_at_index(message, 2);
  const bool in_parts = jsc_value_is_number(call);
  const double call_number = in_parts ? jsc_value_to_double(call) : 0;
  g_object_unref(call);
  webkit_script_message_reply_ref(reply);
  auto* context = JSC_CONTEXT(g_object_ref(jsc_value_get_context(message)));
  std::shared_ptr<std::atomic<int>> parts_sent = in_parts ? std::make_shared<std::atomic<int>>(0) : nullptr;
  PartSink parts;
  if (in_parts) {
    parts = [impl, call_number, parts_sent](std::string text) {
      parts_sent->fetch_add(1);
      g_idle_add(deliver_part, new Part{impl, call_number, std::move(text)});
    };
  }
  impl->backend.invoke(
      std::move(name), std::move(args),
      [reply, context, parts_sent](Reply answer) {
        // An idle source always runs on the main loop's thread.
        g_idle_add(complete, new Finished{reply, context, std::move(answer), parts_sent});
      },
      std::move(parts));
  return TRUE;
}

struct PickRequest {
  WebKitScriptMessageReply* reply;
  JSCContext* context;
  GtkFileChooserNative* dialog;
};

void on_picked(GtkNativeDialog* dialog, gint response, gpointer data) {
  auto* req = static_cast<PickRequest*>(data);
  std::string chosen;
  if (response == GTK_RESPONSE_ACCEPT) {
    char* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog));
    if (name) chosen = name;
    g_free(name);
  }
  answer_string(req->reply, req->context, chosen);
  webkit_script_message_reply_unref(req->reply);
  g_object_unref(req->context);
  g_object_unref(req->dialog);
  delete req;
}

// Window requests: ["pickFolder", title] answers the chosen folder, or ""
// when cancelled.
gboolean on_shell(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, gpointer data) {
  auto* impl = static_cast<Bridge::Impl*>(data);
  std::string op = jsc_value_is_array(message) ? string_at(message, 0) : "";
  if (op != "pickFolder") {
    webkit_script_message_reply_return_error_message(reply, "unknown window request");
    return TRUE;
  }
  // Tests preset the answer instead of driving a native dialog.
  if (const char* preset = std::getenv("TESSEL_TEST_PICK_FOLDER")) {
    answer_string(reply, jsc_value_get_context(message), preset);
    return TRUE;
  }
  std::string title = string_at(message, 1);
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
      title.c_str(), impl->window, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, "_Select", "_Cancel");
  gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(dialog), FALSE);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  webkit_script_message_reply_ref(reply);
  auto* request = new PickRequest{reply, JSC_CONTEXT(g_object_ref(jsc_value_get_context(message))), dialog};
  g_signal_connect(dialog, "response", G_CALLBACK(on_picked), request);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
  return TRUE;
}

// Delivers every event queued since the last turn in one script call.
gboolean flush_events(gpointer data) {
  auto* impl = static_cast<Bridge::Impl*>(data);
  std::string batch;
  {
    std::lock_guard lock(impl->mutex);
    batch.swap(impl->pending);
    impl->flush_scheduled = false;
  }
  if (batch.empty() || !impl->view) return G_SOURCE_REMOVE;
  batch.pop_back();  // the last ","
  std::string script = "window.__tesselEvents([" + batch + "])";
  webkit_web_view_evaluate_javascript(impl->view, script.c_str(), static_cast<gssize>(script.size()), nullptr,
                                      nullptr, nullptr, nullptr, nullptr);
  return G_SOURCE_REMOVE;
}

}  // namespace

Bridge::Bridge(Backend& backend, GtkWindow* window) : impl_(std::make_unique<Impl>(backend, window)) {}

Bridge::~Bridge() {
  if (impl_->subscription) impl_->backend.events().unsubscribe(impl_->subscription);
}

void Bridge::attach(WebKitUserContentManager* manager) {
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, "tessel", nullptr);
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, "tesselShell", nullptr);
  g_signal_connect(manager, "script-message-with-reply-received::tessel", G_CALLBACK(on_command), impl_.get());
  g_signal_connect(manager, "script-message-with-reply-received::tesselShell", G_CALLBACK(on_shell), impl_.get());
}

void Bridge::connect_view(WebKitWebView* view) {
  impl_->view = view;
  Impl* impl = impl_.get();
  // Events come from any thread; they are queued and handed to the main
  // thread, which delivers a whole batch at once.
  impl_->subscription = impl_->backend.events().subscribe([impl](std::string_view channel, const std::string& payload) {
    bool schedule = false;
    {
      std::lock_guard lock(impl->mutex);
      impl->pending.append("[").append(json_string(channel)).append(",").append(payload).append("],");
      schedule = !impl->flush_scheduled;
      impl->flush_scheduled = true;
    }
    if (schedule) g_idle_add(flush_events, impl);
  });
}

}  // namespace tessel::gtk

// OpenGL through libepoxy, opened when the window opens: a headless run never maps it. The GL
// names keep their meaning: epoxy's header makes each one its own function pointer, and each of
// those is read here through a table of where epoxy keeps them, filled by OpenGl(). GL calls run
// only with a window's context current, so only after the window opened the library.
#pragma once

#include <epoxy/gl.h>

#include <string>

namespace platform::render_detail {

// Every GL function the renderer calls; a name used without being listed here does not link.
// clang-format off
#define CHOMPTON_GL_FUNCTIONS(X) X(glActiveTexture) X(glAttachShader) X(glBindBuffer) \
  X(glBindFramebuffer) X(glBindRenderbuffer) X(glBindTexture) X(glBindVertexArray) X(glBlendFunc) \
  X(glBufferData) X(glBufferSubData) X(glCheckFramebufferStatus) X(glClear) X(glClearColor) \
  X(glCompileShader) X(glCreateProgram) X(glCreateShader) X(glCullFace) X(glDeleteBuffers) \
  X(glDeleteFramebuffers) X(glDeleteProgram) X(glDeleteRenderbuffers) X(glDeleteShader) \
  X(glDeleteTextures) X(glDeleteVertexArrays) X(glDepthFunc) X(glDepthMask) X(glDisable) \
  X(glDrawBuffers) X(glDrawElements) X(glDrawElementsInstanced) X(glEnable) \
  X(glEnableVertexAttribArray) X(glFramebufferRenderbuffer) X(glFramebufferTexture2D) \
  X(glFrontFace) X(glGenBuffers) X(glGenFramebuffers) X(glGenRenderbuffers) X(glGenTextures) \
  X(glGenVertexArrays) X(glGetError) X(glGetProgramInfoLog) X(glGetProgramiv) \
  X(glGetShaderInfoLog) X(glGetShaderiv) X(glGetUniformLocation) X(glLinkProgram) X(glPixelStorei) \
  X(glPolygonOffset) X(glReadBuffer) X(glReadPixels) X(glRenderbufferStorage) X(glScissor) \
  X(glShaderSource) X(glTexImage2D) X(glTexParameteri) X(glUniform1f) X(glUniform1i) \
  X(glUniform3fv) X(glUniformMatrix4fv) X(glUseProgram) X(glVertexAttribDivisor) \
  X(glVertexAttribPointer) X(glViewport)
// clang-format on

struct GlCalls {
// Each slot takes its type from epoxy's own declaration, so it follows the header. epoxy_glClear
// is a variable holding a function pointer, and the slot holds the address of that variable, so a
// call reads whatever epoxy keeps there at that moment. Pasting with ## also matters: epoxy's
// header defines glClear as epoxy_glClear, and only an operand of ## is left unexpanded. Passed
// through one more macro layer, the name would come out as epoxy_epoxy_glClear.
#define CHOMPTON_GL_SLOT(name) decltype(&::epoxy_##name) epoxy_##name = nullptr;
  // Adding a name to the list creates its slot here and its visit in ForEach, but not its
  // accessor: a macro cannot emit a #define, so the matching line at the end of this header is
  // written by hand. Without that line the name still refers to epoxy's own variable and bypasses
  // the table.
  CHOMPTON_GL_FUNCTIONS(CHOMPTON_GL_SLOT)
#undef CHOMPTON_GL_SLOT
  decltype(&::epoxy_gl_version) epoxy_gl_version = nullptr;
  // Unlike the listed names, these two are ordinary functions in epoxy, so the slot holds the
  // function's address itself and one dereference fewer is needed to call it.
  decltype(&::epoxy_is_desktop_gl) epoxy_is_desktop_gl = nullptr;

  // Hands f each slot as an lvalue together with its symbol name, so f can take the slot by
  // reference and fill it. The slots have different types, so f needs a generic parameter, such as
  // auto&. Its result is ignored; a caller that must know about a failed lookup has to record it
  // inside f.
  template <class F>
  void ForEach(F&& f) {
// The two string literals join, so glClear arrives as "epoxy_glClear". The # operator, like ##,
// uses the name as written, before epoxy's own macro can replace it.
#define CHOMPTON_GL_VISIT(name) f(epoxy_##name, "epoxy_" #name);
    CHOMPTON_GL_FUNCTIONS(CHOMPTON_GL_VISIT)
#undef CHOMPTON_GL_VISIT
    f(epoxy_gl_version, "epoxy_gl_version");
    // Visited by hand because the list holds only names reached through a pointer variable; f
    // still receives a slot and a name in the same form.
    f(epoxy_is_desktop_gl, "epoxy_is_desktop_gl");
  }
};

// Opens libepoxy once (from the thread that opens the window) and sets gl. Null, with the reason.
const GlCalls* OpenGl(std::string* why);

// The open table; null until OpenGl succeeded.
extern const GlCalls* gl;

}  // namespace platform::render_detail

// clang-format off
#define epoxy_glActiveTexture (*::platform::render_detail::gl->epoxy_glActiveTexture)
// A call passes through two macros: epoxy's header turns glAttachShader into epoxy_glAttachShader,
// and this one turns that into a read of the table. The star goes from the slot to epoxy's
// variable, whose function pointer is then called. The table pointer is read at each use, so gl
// must be set before the first call.
#define epoxy_glAttachShader (*::platform::render_detail::gl->epoxy_glAttachShader)
// The outer parentheses are needed: without them the argument list would bind to the slot before
// the star is applied.
#define epoxy_glBindBuffer (*::platform::render_detail::gl->epoxy_glBindBuffer)
// The macro's own name inside its body is not expanded again, so after the arrow it names the
// member of GlCalls.
#define epoxy_glBindFramebuffer (*::platform::render_detail::gl->epoxy_glBindFramebuffer)
#define epoxy_glBindRenderbuffer (*::platform::render_detail::gl->epoxy_glBindRenderbuffer)
#define epoxy_glBindTexture (*::platform::render_detail::gl->epoxy_glBindTexture)
#define epoxy_glBindVertexArray (*::platform::render_detail::gl->epoxy_glBindVertexArray)
#define epoxy_glBlendFunc (*::platform::render_detail::gl->epoxy_glBlendFunc)
#define epoxy_glBufferData (*::platform::render_detail::gl->epoxy_glBufferData)
#define epoxy_glBufferSubData (*::platform::render_detail::gl->epoxy_glBufferSubData)
#define epoxy_glCheckFramebufferStatus (*::platform::render_detail::gl->epoxy_glCheckFramebufferStatus)
#define epoxy_glClear (*::platform::render_detail::gl->epoxy_glClear)
#define epoxy_glClearColor (*::platform::render_detail::gl->epoxy_glClearColor)
// These definitions must stay below the struct. Above it, the member names would themselves be
// replaced and the declarations would not parse.
#define epoxy_glCompileShader (*::platform::render_detail::gl->epoxy_glCompileShader)
#define epoxy_glCreateProgram (*::platform::render_detail::gl->epoxy_glCreateProgram)
#define epoxy_glCreateShader (*::platform::render_detail::gl->epoxy_glCreateShader)
#define epoxy_glCullFace (*::platform::render_detail::gl->epoxy_glCullFace)
#define epoxy_glDeleteBuffers (*::platform::render_detail::gl->epoxy_glDeleteBuffers)
#define epoxy_glDeleteFramebuffers (*::platform::render_detail::gl->epoxy_glDeleteFramebuffers)
#define epoxy_glDeleteProgram (*::platform::render_detail::gl->epoxy_glDeleteProgram)
#define epoxy_glDeleteRenderbuffers (*::platform::render_detail::gl->epoxy_glDeleteRenderbuffers)
#define epoxy_glDeleteShader (*::platform::render_detail::gl->epoxy_glDeleteShader)
#define epoxy_glDeleteTextures (*::platform::render_detail::gl->epoxy_glDeleteTextures)
#define epoxy_glDeleteVertexArrays (*::platform::render_detail::gl->epoxy_glDeleteVertexArrays)
#define epoxy_glDepthFunc (*::platform::render_detail::gl->epoxy_glDepthFunc)
#define epoxy_glDepthMask (*::platform::render_detail::gl->epoxy_glDepthMask)
#define epoxy_glDisable (*::platform::render_detail::gl->epoxy_glDisable)
#define epoxy_glDrawBuffers (*::platform::render_detail::gl->epoxy_glDrawBuffers)
#define epoxy_glDrawElements (*::platform::render_detail::gl->epoxy_glDrawElements)
#define epoxy_glDrawElementsInstanced (*::platform::render_detail::gl->epoxy_glDrawElementsInstanced)
// Code that includes this header cannot spell a slot as calls.epoxy_glEnable, because the member
// name would be replaced too. ForEach is the way to reach the slots from there.
#define epoxy_glEnable (*::platform::render_detail::gl->epoxy_glEnable)
#define epoxy_glEnableVertexAttribArray (*::platform::render_detail::gl->epoxy_glEnableVertexAttribArray)
#define epoxy_glFramebufferRenderbuffer (*::platform::render_detail::gl->epoxy_glFramebufferRenderbuffer)
#define epoxy_glFramebufferTexture2D (*::platform::render_detail::gl->epoxy_glFramebufferTexture2D)
#define epoxy_glFrontFace (*::platform::render_detail::gl->epoxy_glFrontFace)
#define epoxy_glGenBuffers (*::platform::render_detail::gl->epoxy_glGenBuffers)
#define epoxy_glGenFramebuffers (*::platform::render_detail::gl->epoxy_glGenFramebuffers)
#define epoxy_glGenRenderbuffers (*::platform::render_detail::gl->epoxy_glGenRenderbuffers)
#define epoxy_glGenTextures (*::platform::render_detail::gl->epoxy_glGenTextures)
#define epoxy_glGenVertexArrays (*::platform::render_detail::gl->epoxy_glGenVertexArrays)
#define epoxy_glGetError (*::platform::render_detail::gl->epoxy_glGetError)
#define epoxy_glGetProgramInfoLog (*::platform::render_detail::gl->epoxy_glGetProgramInfoLog)
#define epoxy_glGetProgramiv (*::platform::render_detail::gl->epoxy_glGetProgramiv)
#define epoxy_glGetShaderInfoLog (*::platform::render_detail::gl->epoxy_glGetShaderInfoLog)
#define epoxy_glGetShaderiv (*::platform::render_detail::gl->epoxy_glGetShaderiv)
// The path starts with :: so that the accessor finds the same table from inside another namespace,
// even where a local variable is called gl.
#define epoxy_glGetUniformLocation (*::platform::render_detail::gl->epoxy_glGetUniformLocation)
#define epoxy_glLinkProgram (*::platform::render_detail::gl->epoxy_glLinkProgram)
#define epoxy_glPixelStorei (*::platform::render_detail::gl->epoxy_glPixelStorei)
#define epoxy_glPolygonOffset (*::platform::render_detail::gl->epoxy_glPolygonOffset)
#define epoxy_glReadBuffer (*::platform::render_detail::gl->epoxy_glReadBuffer)
#define epoxy_glReadPixels (*::platform::render_detail::gl->epoxy_glReadPixels)
#define epoxy_glRenderbufferStorage (*::platform::render_detail::gl->epoxy_glRenderbufferStorage)
#define epoxy_glScissor (*::platform::render_detail::gl->epoxy_glScissor)
#define epoxy_glShaderSource (*::platform::render_detail::gl->epoxy_glShaderSource)
#define epoxy_glTexImage2D (*::platform::render_detail::gl->epoxy_glTexImage2D)
#define epoxy_glTexParameteri (*::platform::render_detail::gl->epoxy_glTexParameteri)
#define epoxy_glUniform1f (*::platform::render_detail::gl->epoxy_glUniform1f)
#define epoxy_glUniform1i (*::platform::render_detail::gl->epoxy_glUniform1i)
#define epoxy_glUniform3fv (*::platform::render_detail::gl->epoxy_glUniform3fv)
#define epoxy_glUniformMatrix4fv (*::platform::render_detail::gl->epoxy_glUniformMatrix4fv)
#define epoxy_glUseProgram (*::platform::render_detail::gl->epoxy_glUseProgram)
#define epoxy_glVertexAttribDivisor (*::platform::render_detail::gl->epoxy_glVertexAttribDivisor)
#define epoxy_glVertexAttribPointer (*::platform::render_detail::gl->epoxy_glVertexAttribPointer)
#define epoxy_glViewport (*::platform::render_detail::gl->epoxy_glViewport)
// There is no star here, since the slot already holds the function's address.
#define epoxy_gl_version (::platform::render_detail::gl->epoxy_gl_version)
#define epoxy_is_desktop_gl (::platform::render_detail::gl->epoxy_is_desktop_gl)
// clang-format on

//! The C ABI of the core (src/lib/c_abi.h): the calls, and the output, owned.

use std::ffi::{c_char, c_int};

use crate::tokens::flat::Flat;
use crate::tokens::records::{zelk_token, CALL_SITE};

#[allow(non_camel_case_types)]
#[repr(C)]
struct zelk_output {
    tokens: *mut zelk_token,
    token_count: usize,
    text: *mut c_char,
    text_length: usize,
    ok: c_int,
    top_level: u32,
    ident_names: u32,
    punct_names: u32,
}

#[cfg(test)]
extern "C" {
    fn zelk_macro_count() -> usize;
    fn zelk_macro_kind(index: usize) -> c_int;
    fn zelk_macro_name(index: usize, length: *mut usize) -> *const c_char;
}

extern "C" {
    #[allow(clippy::too_many_arguments)]
    fn zelk_expand(
        macro_index: u32,
        tokens: *const zelk_token,
        token_count: usize,
        text: *const c_char,
        text_length: usize,
        call_site: u32,
        out: *mut zelk_output,
    ) -> c_int;
    fn zelk_output_free(out: *mut zelk_output);
    fn zelk_text_append(text: *mut zelk_text, bytes: *const c_char, length: usize) -> c_int;
    fn zelk_text_free(text: *mut zelk_text);
}

#[allow(non_camel_case_types)]
#[repr(C)]
struct zelk_text {
    data: *mut c_char,
    size: usize,
    capacity: usize,
    failed: c_int,
}

/// The input's text, gathered in the core's arena: the core's code does the
/// copying, which is not optimised here in most users' builds. Written to
/// as a `fmt::Write`; a write fails only when memory runs out, which the
/// arena also records.
pub(crate) struct Text {
    raw: zelk_text,
}

impl Text {
    pub(crate) fn new() -> Text {
        Text {
            raw: zelk_text {
                data: std::ptr::null_mut(),
                size: 0,
                capacity: 0,
                failed: 0,
            },
        }
    }

    /// The bytes so far.
    #[inline(always)]
    pub(crate) fn len(&self) -> usize {
        self.raw.size
    }

    /// The byte at `at`, which is below `len()`.
    #[inline(always)]
    pub(crate) fn byte(&self, at: usize) -> u8 {
        assert!(at < self.raw.size);
        // SAFETY: `data` holds `size` initialised bytes.
        unsafe { *self.raw.data.wrapping_add(at).cast::<u8>() }
    }

    pub(crate) fn as_ptr(&self) -> *const c_char {
        self.raw.data
    }

    /// Whether an append ran out of memory.
    pub(crate) fn failed(&self) -> bool {
        self.raw.failed != 0
    }
}

impl Text {
    /// Appends one byte.
    #[inline(always)]
    pub(crate) fn push_byte(&mut self, byte: u8) {
        // SAFETY: one readable byte; `raw` is a valid arena.
        unsafe { zelk_text_append(&mut self.raw, (&byte as *const u8).cast(), 1) };
    }
}

impl std::fmt::Write for Text {
    fn write_str(&mut self, s: &str) -> std::fmt::Result {
        // SAFETY: `s` is `s.len()` readable bytes; `raw` is a valid arena.
        match unsafe { zelk_text_append(&mut self.raw, s.as_ptr().cast(), s.len()) } {
            0 => Err(std::fmt::Error),
            _ => Ok(()),
        }
    }
}

impl Drop for Text {
    fn drop(&mut self) {
        // SAFETY: the arena is freed once, here.
        unsafe { zelk_text_free(&mut self.raw) };
    }
}

#[cfg(feature = "checks")]
extern "C" {
    fn zelk_debug_handler_checks(
        tokens: *const zelk_token,
        token_count: usize,
        text: *const c_char,
        text_length: usize,
        call_site: u32,
        out: *mut zelk_output,
    ) -> c_int;
}

/// An expansion's output: token records and copies of input leaves, and
/// the name table (see src/lib/c_abi.h), freed on drop (also when a rebuild unwinds); the slices
/// borrow from it.
pub(crate) struct Output {
    raw: zelk_output,
}

impl Output {
    fn empty() -> Output {
        Output {
            raw: zelk_output {
                tokens: std::ptr::null_mut(),
                token_count: 0,
                text: std::ptr::null_mut(),
                text_length: 0,
                ok: 0,
                top_level: 0,
                ident_names: 0,
                punct_names: 0,
            },
        }
    }

    /// The checks of `#[debug_handler]`: `input` is the attribute's
    /// arguments as one parenthesized group, then the item.
    #[cfg(feature = "checks")]
    pub(crate) fn debug_handler_checks(input: &Flat) -> Output {
        // SAFETY: as for `call`.
        Output::call(input, |tokens, count, text, length, out| unsafe {
            zelk_debug_handler_checks(tokens, count, text, length, CALL_SITE, out)
        })
    }

    pub(crate) fn expand(macro_index: u32, input: &Flat) -> Output {
        // SAFETY: as for `call`.
        Output::call(input, |tokens, count, text, length, out| unsafe {
            zelk_expand(macro_index, tokens, count, text, length, CALL_SITE, out)
        })
    }

    /// Runs an entry of the core on `input`. The pointers and lengths it
    /// passes describe live vectors and `raw` is a valid output record; the
    /// core reads the input only during the call and always fills the record.
    fn call(
        input: &Flat,
        entry: impl FnOnce(*const zelk_token, usize, *const c_char, usize, *mut zelk_output) -> c_int,
    ) -> Output {
        let mut output = Output::empty();
        entry(
            input.tokens.as_ptr(),
            input.tokens.len(),
            input.text.as_ptr(),
            input.text.len(),
            &mut output.raw,
        );
        output
    }

    pub(crate) fn tokens(&self) -> &[zelk_token] {
        // SAFETY: the core filled `token_count` records, valid until drop.
        unsafe { raw_slice(self.raw.tokens, self.raw.token_count) }
    }

    /// The name table: a record per identifier number, then one per
    /// punctuation number.
    pub(crate) fn names(&self) -> (&[zelk_token], &[zelk_token]) {
        let idents = self.raw.ident_names as usize;
        let count = idents + self.raw.punct_names as usize;
        if count == 0 {
            return (&[], &[]);
        }
        // SAFETY: the core filled `ident_names + punct_names` more records
        // after the `token_count` ones, valid until drop.
        let table = unsafe { raw_slice(self.raw.tokens.add(self.raw.token_count), count) };
        table.split_at(idents)
    }

    /// The number of trees at the top level of `tokens`.
    pub(crate) fn top_level(&self) -> usize {
        self.raw.top_level as usize
    }

    pub(crate) fn text(&self) -> &[u8] {
        // SAFETY: the core filled `text_length` bytes, valid until drop.
        unsafe { raw_slice(self.raw.text.cast::<u8>(), self.raw.text_length) }
    }

    pub(crate) fn ok(&self) -> bool {
        self.raw.ok == 1
    }
}

impl Drop for Output {
    fn drop(&mut self) {
        // SAFETY: `raw` was filled by zelk_expand and is freed once.
        unsafe { zelk_output_free(&mut self.raw) };
    }
}

/// # Safety
/// `ptr` must point to `len` initialised values, or `len` must be 0.
unsafe fn raw_slice<'a, T>(ptr: *const T, len: usize) -> &'a [T] {
    if len == 0 || ptr.is_null() {
        &[]
    } else {
        std::slice::from_raw_parts(ptr, len)
    }
}

/// The core's macro table, for the test that checks this crate's entries.
#[cfg(test)]
pub(crate) fn macro_count() -> usize {
    // SAFETY: no arguments, no state.
    unsafe { zelk_macro_count() }
}

#[cfg(test)]
pub(crate) fn macro_kind(index: usize) -> Option<i32> {
    // SAFETY: any index is accepted.
    let kind = unsafe { zelk_macro_kind(index) };
    (kind >= 0).then_some(kind)
}

#[cfg(test)]
pub(crate) fn macro_name(index: usize) -> Option<String> {
    let mut length = 0usize;
    // SAFETY: any index is accepted; the name is static UTF-8 of `length`
    // bytes, or null.
    unsafe {
        let name = zelk_macro_name(index, &mut length);
        if name.is_null() {
            return None;
        }
        let bytes = std::slice::from_raw_parts(name.cast::<u8>(), length);
        Some(String::from_utf8_lossy(bytes).into_owned())
    }
}

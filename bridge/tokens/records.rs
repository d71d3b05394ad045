//! The record of the core's C ABI (src/lib/c_abi.h) and the codes of its
//! fields.

use proc_macro::{Delimiter, Spacing};

/// The record of src/lib/c_abi.h, field for field.
#[allow(non_camel_case_types)]
#[repr(C)]
#[derive(Clone, Copy)]
pub struct zelk_token {
    pub kind: u8,
    pub delim: u8,
    pub spacing: u8,
    pub raw: u8,
    pub span: u32,
    pub close_span: u32,
    pub text_offset: u32,
    pub text_length: u32,
    pub end: u32,
}

// The same numbers src/lib/c_abi.cpp checks on its side.
const _: () = assert!(std::mem::size_of::<zelk_token>() == 24);
const _: () = assert!(std::mem::align_of::<zelk_token>() == 4);

/// Record kinds.
pub const KIND_IDENT: u8 = 0;
pub const KIND_PUNCT: u8 = 1;
pub const KIND_LITERAL: u8 = 2;
pub const KIND_GROUP: u8 = 3;
/// Output only: a copy of the input leaf whose record index is in
/// `text_offset`, cloned from the host's own tree.
pub const KIND_INPUT: u8 = 4;

/// Span handle 0 is the call site; the core puts errors it cannot place there.
pub const CALL_SITE: u32 = 0;

// The three below run once per tree: inlined, as unoptimised builds do only
// when told.
#[inline(always)]
pub fn delimiter_code(delimiter: Delimiter) -> u8 {
    match delimiter {
        Delimiter::Parenthesis => 0,
        Delimiter::Brace => 1,
        Delimiter::Bracket => 2,
        Delimiter::None => 3,
    }
}

/// The delimiter of an output group record (the core checks the code).
#[inline(always)]
pub fn delimiter(code: u8) -> Delimiter {
    match code {
        0 => Delimiter::Parenthesis,
        1 => Delimiter::Brace,
        2 => Delimiter::Bracket,
        _ => Delimiter::None,
    }
}

#[inline(always)]
pub fn spacing_code(spacing: Spacing) -> u8 {
    match spacing {
        Spacing::Alone => 0,
        Spacing::Joint => 1,
    }
}

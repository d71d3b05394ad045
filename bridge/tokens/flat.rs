//! The host's input stream in the core's flat layout.

use std::fmt::Write;

use crate::abi::Text;

use proc_macro::{Span, TokenStream, TokenTree};

use super::records::{
    delimiter_code, spacing_code, zelk_token, KIND_GROUP, KIND_IDENT, KIND_LITERAL, KIND_PUNCT,
};

/// A token stream in the core's flat layout, with the tables that map span
/// handles back to the host's spans and record indices back to the host's
/// own trees (which the output may copy).
pub struct Flat {
    pub tokens: Vec<zelk_token>,
    pub text: Text,
    pub spans: Vec<Span>,
    /// The host's tree of each record.
    pub trees: Vec<TokenTree>,
}

impl Flat {
    /// One pass with an explicit stack, so deeply nested input cannot
    /// overflow ours; the innermost stream's iterator in a local, few calls
    /// per tree.
    pub fn from_stream(stream: TokenStream) -> Result<Flat, String> {
        // Room for an ordinary item from the start: growing step by step
        // costs more than the memory.
        let mut tokens: Vec<zelk_token> = Vec::with_capacity(256);
        // A failed write (memory ran out) is noted by the arena.
        let mut text = Text::new();
        let mut spans: Vec<Span> = Vec::with_capacity(320);
        let mut kept: Vec<TokenTree> = Vec::with_capacity(256);
        spans.push(Span::call_site());
        // The counts of records and span handles in locals: a vector's
        // `len` is a call where this code is not optimised.
        let mut count: u32 = 0;
        let mut handle: u32 = 1;
        // The open groups: the iterator to go back to and the group's record.
        let mut parents: Vec<(proc_macro::token_stream::IntoIter, usize)> = Vec::new();
        let mut trees = stream.into_iter();
        loop {
            let Some(tree) = trees.next() else {
                let Some((outer, group)) = parents.pop() else {
                    break;
                };
                tokens[group].end = count;
                trees = outer;
                continue;
            };
            match &tree {
                TokenTree::Group(group) => {
                    spans.push(group.span());
                    spans.push(group.span_close());
                    tokens.push(zelk_token {
                        kind: KIND_GROUP,
                        delim: delimiter_code(group.delimiter()),
                        spacing: 0,
                        raw: 0,
                        span: handle,
                        close_span: handle + 1,
                        text_offset: text.len() as u32,
                        text_length: 0,
                        // Set when its contents are done.
                        end: 0,
                    });
                    handle += 2;
                    let inner = group.stream().into_iter();
                    parents.push((std::mem::replace(&mut trees, inner), count as usize));
                }
                TokenTree::Ident(ident) => {
                    spans.push(ident.span());
                    let mut start = text.len();
                    let _ = write!(text, "{ident}");
                    let mut length = text.len() - start;
                    // `r#name` comes as written; the record holds `name` and
                    // the flag. No other identifier has a `#`.
                    let mut raw = 0;
                    if length > 2 && text.byte(start + 1) == b'#' {
                        raw = 1;
                        start += 2;
                        length -= 2;
                    }
                    tokens.push(leaf(KIND_IDENT, 0, raw, handle, start, length, count));
                    handle += 1;
                }
                TokenTree::Punct(punct) => {
                    spans.push(punct.span());
                    let start = text.len();
                    // Rust's punctuation is ASCII.
                    text.push_byte(punct.as_char() as u8);
                    let spacing = spacing_code(punct.spacing());
                    tokens.push(leaf(KIND_PUNCT, spacing, 0, handle, start, 1, count));
                    handle += 1;
                }
                TokenTree::Literal(literal) => {
                    spans.push(literal.span());
                    let start = text.len();
                    let _ = write!(text, "{literal}");
                    let length = text.len() - start;
                    tokens.push(leaf(KIND_LITERAL, 0, 0, handle, start, length, count));
                    handle += 1;
                }
            }
            kept.push(tree);
            count += 1;
        }
        if text.failed() {
            return Err("out of memory for the item's text".to_owned());
        }
        let limit = u32::MAX as usize;
        if tokens.len() >= limit || text.len() >= limit || spans.len() >= limit {
            return Err("the item is too large".to_owned());
        }
        Ok(Flat {
            tokens,
            text,
            spans,
            trees: kept,
        })
    }
}

/// The record of the leaf at index `index`, at span handle `span`, whose
/// text is `length` bytes at `start`. (Always inlined: it runs once per
/// input leaf.)
#[inline(always)]
fn leaf(
    kind: u8,
    spacing: u8,
    raw: u8,
    span: u32,
    start: usize,
    length: usize,
    index: u32,
) -> zelk_token {
    zelk_token {
        kind,
        delim: 0,
        spacing,
        raw,
        span,
        close_span: span,
        text_offset: start as u32,
        text_length: length as u32,
        end: index + 1,
    }
}

//! The host's input stream in the core's flat layout.

use std::fmt::Write;

use proc_macro::{Span, TokenStream, TokenTree};

use super::records::{
    delimiter_code, spacing_code, zelk_token, KIND_GROUP, KIND_IDENT, KIND_LITERAL, KIND_PUNCT,
};

/// A token stream in the core's flat layout, with the tables that map span
/// handles back to the host's spans and record indices back to the host's
/// own trees (which the output may copy).
pub struct Flat {
    pub tokens: Vec<zelk_token>,
    pub text: String,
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
        let mut flat = Flat {
            tokens: Vec::with_capacity(256),
            text: String::with_capacity(1024),
            spans: Vec::with_capacity(320),
            trees: Vec::with_capacity(256),
        };
        flat.spans.push(Span::call_site());
        // The open groups: the iterator to go back to and the group's record.
        let mut parents: Vec<(proc_macro::token_stream::IntoIter, usize)> = Vec::new();
        let mut trees = stream.into_iter();
        loop {
            let Some(tree) = trees.next() else {
                let Some((outer, group)) = parents.pop() else {
                    break;
                };
                flat.tokens[group].end = flat.tokens.len() as u32;
                trees = outer;
                continue;
            };
            let index = flat.tokens.len();
            match &tree {
                TokenTree::Group(group) => {
                    let span = flat.span(group.span());
                    let close_span = flat.span(group.span_close());
                    flat.group(delimiter_code(group.delimiter()), span, close_span);
                    let inner = group.stream().into_iter();
                    parents.push((std::mem::replace(&mut trees, inner), index));
                }
                TokenTree::Ident(ident) => {
                    let span = flat.span(ident.span());
                    let start = flat.text.len();
                    let _ = write!(flat.text, "{ident}");
                    let bytes = flat.text.as_bytes();
                    let raw =
                        bytes.len() > start + 2 && bytes[start] == b'r' && bytes[start + 1] == b'#';
                    if raw {
                        flat.text.replace_range(start..start + 2, "");
                    }
                    flat.leaf(KIND_IDENT, 0, raw as u8, span, start);
                }
                TokenTree::Punct(punct) => {
                    let span = flat.span(punct.span());
                    let start = flat.text.len();
                    flat.text.push(punct.as_char());
                    flat.leaf(KIND_PUNCT, spacing_code(punct.spacing()), 0, span, start);
                }
                TokenTree::Literal(literal) => {
                    let span = flat.span(literal.span());
                    let start = flat.text.len();
                    let _ = write!(flat.text, "{literal}");
                    flat.leaf(KIND_LITERAL, 0, 0, span, start);
                }
            }
            flat.trees.push(tree);
        }
        let limit = u32::MAX as usize;
        if flat.tokens.len() >= limit || flat.text.len() >= limit || flat.spans.len() >= limit {
            return Err("the item is too large".to_owned());
        }
        Ok(flat)
    }

    // Always inlined: these run once or twice per input tree.
    #[inline(always)]
    fn span(&mut self, span: Span) -> u32 {
        self.spans.push(span);
        (self.spans.len() - 1) as u32
    }

    /// An identifier, punctuation or literal record whose text starts at
    /// `start` and runs to the end of the arena.
    #[inline(always)]
    fn leaf(&mut self, kind: u8, spacing: u8, raw: u8, span: u32, start: usize) {
        let end = self.tokens.len() as u32 + 1;
        self.tokens.push(zelk_token {
            kind,
            delim: 0,
            spacing,
            raw,
            span,
            close_span: span,
            text_offset: start as u32,
            text_length: (self.text.len() - start) as u32,
            end,
        });
    }

    /// A group record; its end is set when its contents are done.
    fn group(&mut self, delim: u8, span: u32, close_span: u32) {
        self.tokens.push(zelk_token {
            kind: KIND_GROUP,
            delim,
            spacing: 0,
            raw: 0,
            span,
            close_span,
            text_offset: self.text.len() as u32,
            text_length: 0,
            end: 0,
        });
    }
}

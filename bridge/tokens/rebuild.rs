//! The core's output back into a host stream, in one pass.
//!
//! A record is either a new token or a copy of an input leaf, which is the
//! host's own tree cloned: that keeps what only the host knows about it (its
//! hygiene, a `$crate` no host constructor makes) and costs no re-lexing of
//! literals.
//!
//! The records are the core's own, well formed by construction (its tests
//! and fuzz targets hold every output to the rules of src/lib/c_abi.h), so
//! the loop calls the host's constructors without checks of its own: it runs
//! unoptimised in most users' builds. A record that broke the rules would
//! make an index or a host constructor panic, which the caller catches and
//! reports as an internal error.

use std::str::FromStr;

use proc_macro::{Delimiter, Group, Ident, Literal, Punct, Spacing, Span, TokenStream, TokenTree};

use super::flat::Flat;
use super::records::{delimiter, zelk_token, KIND_GROUP, KIND_IDENT, KIND_INPUT, KIND_LITERAL};

/// A group being rebuilt: where its trees start on the stack, its end
/// record, delimiter and span.
struct Open {
    first: usize,
    end: usize,
    delim: Delimiter,
    span: Span,
}

pub fn rebuild(tokens: &[zelk_token], text: &[u8], input: &Flat) -> Result<TokenStream, String> {
    let text = std::str::from_utf8(text).map_err(|_| "token text is not UTF-8".to_owned())?;
    let spans = &input.spans[..];
    let count = tokens.len();
    // The trees of every open group, innermost last; a closing group takes
    // its own off the top.
    let mut trees: Vec<TokenTree> = Vec::with_capacity(count);
    let mut open: Vec<Open> = Vec::new();
    // The end record of the innermost open group (`count` at the top level).
    let mut close_at = count;
    // The identifiers made so far, by their number.
    let mut made: Vec<Ident> = Vec::new();
    let mut index = 0;
    while index < count {
        let token = &tokens[index];
        index += 1;
        let span = spans[token.span as usize];
        let kind = token.kind;
        if kind == KIND_INPUT {
            trees.push(input.trees[token.text_offset as usize].clone());
        } else if kind == KIND_IDENT {
            // The core numbers identifiers by name: each is made once and
            // cloned with the record's span after that.
            let number = token.close_span as usize;
            let ident = if number < made.len() {
                let mut ident = made[number].clone();
                ident.set_span(span);
                ident
            } else {
                let start = token.text_offset as usize;
                let name = &text[start..start + token.text_length as usize];
                let ident = if token.raw == 0 {
                    Ident::new(name, span)
                } else {
                    Ident::new_raw(name, span)
                };
                if number == made.len() {
                    made.push(ident.clone());
                }
                ident
            };
            trees.push(TokenTree::Ident(ident));
        } else if kind == KIND_GROUP {
            open.push(Open {
                first: trees.len(),
                end: close_at,
                delim: delimiter(token.delim),
                span,
            });
            close_at = token.end as usize;
        } else if kind == KIND_LITERAL {
            let start = token.text_offset as usize;
            let source = &text[start..start + token.text_length as usize];
            let Ok(mut literal) = Literal::from_str(source) else {
                return Err(format!("bad literal `{source}`"));
            };
            literal.set_span(span);
            trees.push(TokenTree::Literal(literal));
        } else {
            let spacing = if token.spacing == 0 {
                Spacing::Alone
            } else {
                Spacing::Joint
            };
            let mut punct =
                Punct::new(text.as_bytes()[token.text_offset as usize] as char, spacing);
            punct.set_span(span);
            trees.push(TokenTree::Punct(punct));
        }
        while index == close_at {
            let Some(group) = open.pop() else { break };
            close_at = group.end;
            let stream: TokenStream = trees.drain(group.first..).collect();
            let mut made = Group::new(group.delim, stream);
            made.set_span(group.span);
            trees.push(TokenTree::Group(made));
        }
    }
    Ok(trees.into_iter().collect())
}

//! `#[derive(TypedPath)]` in edition 2024, where `gen` is reserved: a
//! capture `:gen` binds the raw field `r#gen`.
#![deny(warnings)]

use serde::Deserialize;
use zelk::extract::FromRequestParts;
use zelk::test_support::{extract_parts, get, route};
use zelk_extra::routing::TypedPath;
use zelk_macros::TypedPath;

fn extract_routed<T>(uri: &str) -> T
where
    T: TypedPath + FromRequestParts<()>,
    T::Rejection: std::fmt::Debug,
{
    let mut req = get(uri);
    assert!(route(T::PATH, &mut req), "{uri} does not match {}", T::PATH);
    let (mut parts, _) = req.into_parts();
    extract_parts::<T, ()>(&mut parts, &()).unwrap()
}

#[derive(TypedPath, Deserialize, Debug, PartialEq)]
#[typed_path("/gen/:gen/:try")]
struct Named {
    r#gen: String,
    r#try: u8,
}

#[derive(TypedPath, Deserialize, Debug, PartialEq)]
#[typed_path("/gen/:gen")]
struct Tuple(u8);

#[test]
fn a_gen_capture_binds_the_raw_identifier() {
    let value = Named {
        r#gen: "a/b".into(),
        r#try: 1,
    };
    assert_eq!(value.to_string(), "/gen/a%2Fb/1");
    assert_eq!(extract_routed::<Named>(&value.to_string()), value);
    assert_eq!(Tuple(7).to_string(), "/gen/7");
    assert_eq!(extract_routed::<Tuple>("/gen/8"), Tuple(8));
}
